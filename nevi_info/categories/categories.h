#pragma once

#include <cstdio>

#include "nevi_info/output/printer.h"
#include "nevi_info/suggest/suggest.h"
#include "nevi_info/variables/level.h"

/// Prints the heading and every category's name in index order. Returns 0, or
/// the library's error after reporting the failed call through the printer.
int listCategories(Printer& printer);

/// Shows one category: its frame, then its variables at `level`. Returns 0,
/// or the first non-zero result met. When the library knows no category of
/// that name and `suggestions` is not null, the categories are walked for
/// the names closest to it.
int showCategory(Printer& printer, const char* name, Level level, Suggestions* suggestions);

/// Reports on `err` when a name length the library returned is not the
/// name's length plus its NUL; `label` names the length field.
void checkNameLength(std::FILE* err, const char* name, int reportedLength, const char* label);
