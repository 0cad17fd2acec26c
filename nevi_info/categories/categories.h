#pragma once

#include <cstdio>

/// Prints the heading and every category's name in index order. Returns 0, or
/// the library's error after reporting the failed call on standard error.
int listCategories(std::FILE* stream);

/// Shows one category: frame, heading, description and its variables in
/// `format` at `level`. Returns 0, or the first non-zero result met.
int showCategory(std::FILE* stream, const char* name, const char* format, int level);

/// Reports on standard error when a name length the library returned is not
/// the name's length plus its NUL; `label` names the length field.
void checkNameLength(const char* name, int reportedLength, const char* label);

/// 80 '*' and a newline on standard output.
void printStarLine();

/// 80 '-' and a newline on standard output.
void printDashLine();
