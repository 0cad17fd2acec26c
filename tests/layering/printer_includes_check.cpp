// The printers implement the sinks of the check and -changed from the model
// room below them: they may not see the operations that fill the sinks.
#include "nevi_info/output/printers/printer.h"
#include "nevi_info/operations/check/check.h"
