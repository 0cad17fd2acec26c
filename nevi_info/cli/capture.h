#pragma once

#include "nevi_info/base/error/failure.h"
#include "nevi_info/output/printers/printer.h"

/// Everything a later comparison needs, handed to `printer` in the order of
/// its document: every category with its members, every control variable at
/// every level with its value, the values that differ from the library's
/// defaults and where they come from (as -changed finds them), the
/// performance variables, the event types and sources, and the names of the
/// values that read differently when read twice. Returns the first failure,
/// which ends the walk; what was handed over stays.
Failure takeSnapshot(Printer& printer, const char* const* environment);
