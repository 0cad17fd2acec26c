#pragma once

#include "nevi_info/base/error/failure.h"
#include "nevi_info/output/printers/printer.h"

/// The -version operation: hands the library's identity to the printer.
/// Returns the failure to read it.
Failure showVersion(Printer& printer);
