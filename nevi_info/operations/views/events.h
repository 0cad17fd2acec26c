#pragma once

#include "nevi_info/base/error/failure.h"
#include "nevi_info/output/printers/printer.h"
#include "nevi_info/base/suggest/suggest.h"

/// Hands the event types to the printer in index order, then the sources of
/// their timestamps: every one of both (each list after its heading; when
/// the library declares neither, the printer is told so instead), or only
/// the event type whose name is `name`, or those whose name or description
/// holds `word`. A library without the event calls is reported as such,
/// with the MPI standard it implements, and that is no failure. Returns as
/// showPerformanceVariables does.
Failure showEvents(Printer& printer, const char* name, const char* word, Suggestions* suggestions);
