#pragma once

#include "nevi_info/base/error/failure.h"
#include "nevi_info/output/printers/printer.h"
#include "nevi_info/base/suggest/suggest.h"

/// Hands the performance variables to the printer in index order: every one
/// (after the heading; when the library declares none, the printer is told
/// so instead), the one whose name is `name`, or those whose name or
/// description holds `word` in any case. Returns NOT_FOUND (with the names
/// closest to `name` in `suggestions`) or NO_MATCH when nothing was found;
/// else the first failure, which ends the walk (what was printed stays), or
/// none.
Failure showPerformanceVariables(Printer& printer, const char* name, const char* word,
                                 Suggestions* suggestions);
