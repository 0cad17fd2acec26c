// What a printer may include: the records it receives. This one builds, so
// the others fail for their includes alone.
#include "nevi_info/library/mpit/records.h"
#include "nevi_info/output/printers/printer.h"
#include "nevi_info/model/variables/record.h"
