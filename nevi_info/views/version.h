#pragma once

#include "nevi_info/error/failure.h"
#include "nevi_info/output/printer.h"

/// The -version operation: hands the library's identity to the printer.
/// Returns the failure to read it.
Failure showVersion(Printer& printer);
