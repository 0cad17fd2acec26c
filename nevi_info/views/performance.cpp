#include "nevi_info/views/performance.h"

#include <cstring>

#include "nevi_info/mpit/mpit.h"
#include "nevi_info/mpit/pvars.h"
#include "nevi_info/variables/objects.h"

namespace {

bool wanted(const PerformanceVariableInfo& info, const char* name, const char* word) {
  if (name != nullptr) return std::strcmp(info.name, name) == 0;
  if (word != nullptr) return holdsWord(info.name, word) || holdsWord(info.description, word);
  return true;
}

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
  if (name != nullptr) startSuggestions(suggestions, name);
  int shown = 0;
  PerformanceVariableRecord record{};
  for (int index = 0; index < count; ++index) {
    record.index = index;
    if (Failure failure = readPerformanceVariable(index, &record.info)) return failure;
    if (name != nullptr) considerName(suggestions, record.info.name);
    if (!wanted(record.info, name, word)) continue;
    if (Failure failure = printRecord(printer, &record)) return failure;
    ++shown;
    if (name != nullptr) return Failure();
  }
  if (name != nullptr) return makeFailure(FailureKind::NOT_FOUND);
  if (word != nullptr && shown == 0) return makeFailure(FailureKind::NO_MATCH);
  return Failure();
}
