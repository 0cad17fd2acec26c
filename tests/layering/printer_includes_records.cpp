// What a printer may include: the records it receives. This one builds, so
// the others fail for their includes alone.
#include "nevi_info/mpit/records.h"
#include "nevi_info/output/printer.h"
#include "nevi_info/variables/record.h"
