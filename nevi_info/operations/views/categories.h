#pragma once

#include "nevi_info/base/error/failure.h"
#include "nevi_info/output/printers/printer.h"
#include "nevi_info/base/suggest/suggest.h"
#include "nevi_info/model/variables/level.h"

/// Hands every category in index order to the printer. Returns the first
/// failure, which ends the walk.
Failure listCategories(Printer& printer);

/// Shows one category: its frame, then its variables at `level`. Returns
/// the first failure met; a name the library does not know, or a category
/// it cannot read, is NOT_FOUND. When the library knows no category of that
/// name, the categories are walked for the names closest to it, into
/// `suggestions`.
Failure showCategory(Printer& printer, const char* name, Level level, Suggestions* suggestions);
