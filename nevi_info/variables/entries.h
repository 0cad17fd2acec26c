#pragma once

#include <cstdio>

/// 1 when a description's first character is NUL, a newline or "@": such a
/// variable has no short-table row and no description block.
int descriptionIsBare(char first);

/// Prints control variable `index` as a "short" table row, a "list" entry or a
/// "full" entry, under its alias when its description declares one, and only
/// when `level` reaches the level its description requires. Returns the
/// library's error when the variable's information cannot be read (nothing
/// is printed then), otherwise 0, also when nothing was printed. The tool
/// interface must be open.
int printVariable(std::FILE* stream, int index, const char* format, unsigned level);
