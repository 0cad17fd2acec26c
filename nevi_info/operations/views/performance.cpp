#include "nevi_info/operations/views/performance.h"

#include "nevi_info/library/mpit/mpit.h"
#include "nevi_info/library/mpit/pvars.h"
#include "nevi_info/model/variables/objects.h"
#include "walk.h"

namespace {

// What the printers show is read before the entry is printed; an entry
// whose enumeration could not be read whole is printed with the items that
// were, and that failure ends the walk.
Failure printRecord(Printer& printer, PerformanceVariableRecord* record) {
  record->datatype = datatypeName(record->info.datatype, record->datatypeBuffer);
  const Failure failure = readEnumerationOf(record->info.enumtype, &record->enumeration);
  printer.performanceVariable(*record);
  return failure;
}

}  // namespace

Failure showPerformanceVariables(Printer& printer, const char* name, const char* word,
                                 Suggestions* suggestions) {
  ToolSession session(CrashNotice::SAY);
  int count = 0;
  if (Failure failure = countPerformanceVariables(&count)) return failure;
  if (count < 0) {
    return impossibleCount("MPI_T_pvar_get_num", "number of performance variables", count);
  }
  const bool everything = name == nullptr && word == nullptr;
  if (everything && count == 0) {
    printer.noneDeclared();
    return Failure();
  }
  if (everything) printer.performanceVariablesHeading();
  PerformanceVariableRecord record{};
  return walkEntries(count, name, word, suggestions, &record, readPerformanceVariable,
                     [&](PerformanceVariableRecord* shown) { return printRecord(printer, shown); });
}
