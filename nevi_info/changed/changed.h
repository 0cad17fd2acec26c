#pragma once

#include "nevi_info/error/failure.h"
#include "nevi_info/output/printer.h"

/// -changed: every variable whose value differs from the library's default
/// (its value in a reading without any setting or parameter file), with
/// where the value comes from, handed to the printer in the library's
/// order. Returns the failure when the variables cannot be listed, else
/// none.
Failure showChanged(Printer& printer, const char* const* environment);
