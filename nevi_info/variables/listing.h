#pragma once

#include <cstdio>

/// Prints every control variable in index order in `format` ("short" adds the
/// table header). Returns 0, or the library's error after reporting the
/// failed call on standard error; what was printed before stays.
int listVariables(std::FILE* stream, const char* format, int level);

/// Looks a variable up by alias or by name and prints the first match as a
/// full entry. Returns 0 when found (also when its level hides it), -1 when
/// nothing matched, otherwise the library's error.
int showVariable(std::FILE* stream, const char* name, int level);

/// Tests one index: -1 when it did not match or the library refused its
/// information; otherwise it matched, and the result is that of printing it
/// as a full entry (0, or the library's error).
int matchVariable(std::FILE* stream, int index, const char* name, int level);
