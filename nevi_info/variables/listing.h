#pragma once

#include "nevi_info/output/printer.h"
#include "nevi_info/variables/level.h"

/// Reads control variable `index` and hands it to the printer when `level`
/// shows it. Returns the library's error when its information cannot be read
/// (nothing is printed then), otherwise 0, also when the level hides it. The
/// tool interface must be open.
int printVariable(Printer& printer, int index, Level level);

/// Hands every control variable in index order to the printer, after its
/// listing heading. Returns 0, or the first failure: a failed call ends the
/// walk and is reported through the printer; what was printed stays.
int listVariables(Printer& printer, Level level);

/// Looks a variable up by alias or by name and prints the first match.
/// Returns 0 when found (also when its level hides it), -1 when nothing
/// matched, otherwise the library's error. When nothing matched and
/// `suggestions` is not null, it holds the names closest to `name` among
/// those the search read.
int showVariable(Printer& printer, const char* name, Level level, Suggestions* suggestions);

/// Prints every variable shown at `level` whose own name, shown name or
/// whole description holds `word`, in any case. When none does, tells the
/// printer how many match at a higher level and returns -1; a failed call
/// ends the walk as in the listing.
int findVariables(Printer& printer, const char* word, Level level);
