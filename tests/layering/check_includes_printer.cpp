// The check hands its findings to a sink of its own, which the printers
// above it implement: it may not see the printers.
#include "nevi_info/operations/check/check.h"
#include "nevi_info/output/printers/printer.h"
