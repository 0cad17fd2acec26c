#pragma once

#include <cstddef>

#include "nevi_info/error/failure.h"
#include "nevi_info/output/printer.h"

/// The environment pre-flight check: every environment entry that sets, or
/// looks meant to set, a control variable of the linked library is judged
/// against the value the library holds and handed to the printer, sorted by
/// name, followed by the counts. `environment` is a NULL-terminated array of
/// "NAME=VALUE" entries, as `environ`. Returns FINDINGS when a setting is
/// ignored, unknown or in conflict, the failure when the variables cannot be
/// listed, else none.
Failure checkEnvironment(Printer& printer, const char* const* environment);

/// Hands `each` every environment entry the check judges (one that sets, or
/// looks meant to set, a control variable; the launcher's own names left
/// out), sorted by name, with its name's length and its value. The tool
/// interface must be open; after MPI_Init, variables the library withdrew
/// (an invalid index) are passed over. Returns the failure when the variables cannot be
/// listed, else none.
Failure listSettings(const char* const* environment,
                     void (*each)(void* context, const char* name, std::size_t nameLength,
                                  const char* value),
                     void* context);
