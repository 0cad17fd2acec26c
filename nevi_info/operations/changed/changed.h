#pragma once

#include "nevi_info/base/error/failure.h"
#include "nevi_info/model/check_model/changed_model.h"

/// -changed: every variable whose value differs from the library's default
/// (its value in a reading without any setting or parameter file), with
/// where the value comes from, handed to `printer` in the library's order.
/// Returns the failure when the variables cannot be listed, else none.
Failure showChanged(ChangedSink& printer, const char* const* environment);
