#pragma once

#include "nevi_info/base/error/failure.h"
#include "nevi_info/output/printers/printer.h"
#include "nevi_info/base/suggest/suggest.h"
#include "nevi_info/model/variables/level.h"

/// Where a view hands its variables: the printer, what it needs read for
/// each, and the membership read for it (null unless it needs that). Made
/// once per operation, so that no variable asks the printer again.
struct VariableOutput {
  Printer& printer;
  PrinterNeeds needs;
  const Membership* membership;
};

/// Reads control variable `index` and, when `level` shows it, what the
/// printer needs of it, and hands it to the printer. Returns the failure to
/// read its information (nothing is printed then), otherwise none, also when
/// the level hides it. The tool interface must be open.
Failure printVariable(const VariableOutput& output, int index, Level level);

/// Hands every control variable in index order to the printer, after its
/// listing heading. Returns the first failure, which ends the walk; what was
/// printed stays.
Failure listVariables(Printer& printer, Level level);

/// Looks a variable up by alias or by name and prints the first match.
/// Returns none when found (also when its level hides it), NOT_FOUND when
/// nothing matched, and NOT_FOUND with the library's code when a call
/// failed. When nothing matched, `suggestions` holds the names closest to
/// `name` among those the search read; else it holds none.
Failure showVariable(Printer& printer, const char* name, Level level, Suggestions* suggestions);

/// Prints every variable shown at `level` whose own name, shown name or
/// whole description holds `word`, in any case. When none does, returns
/// NO_MATCH with how many match at a higher level and the option that shows
/// them; a failed call ends the walk as in the listing.
Failure findVariables(Printer& printer, const char* word, Level level);
