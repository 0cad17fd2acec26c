#include "nevi_info/cli/capture.h"

#include "nevi_info/operations/changed/changed.h"
#include "nevi_info/library/mpit/mpit.h"
#include "nevi_info/operations/ranks/local.h"
#include "nevi_info/model/variables/record.h"
#include "nevi_info/operations/views/categories.h"
#include "nevi_info/operations/views/events.h"
#include "nevi_info/operations/views/listing.h"
#include "nevi_info/operations/views/performance.h"

namespace {

// Each value read twice more, as -ranks reads them: one that changes between
// readings, or a boolean byte no library writes, can tell two snapshots
// apart only by chance, and a comparison leaves it out.
Failure markUnstable(Printer& printer) {
  int count = 0;
  if (const Failure failure = countVariables(&count)) return failure;
  VariableRecord record;
  for (int index = 0; index < count; ++index) {
    if (const Failure failure = readVariableRecord(index, &record)) return failure;
    TextStore texts;
    std::uint32_t first = 0;
    bool unstable = false;
    if (!readValueTwice(&record, &texts, &first, &unstable)) {
      return makeFailure(FailureKind::NO_MEMORY, "a value's text", 1);
    }
    if (unstable) printer.unstableValue(record.info.name);
  }
  return Failure();
}

}  // namespace

Failure takeSnapshot(Printer& printer, const char* const* environment) {
  // One session around every walk: the views' own sessions nest in it.
  const ToolSession session;
  if (const Failure failure = listCategories(printer)) return failure;
  if (const Failure failure = listVariables(printer, LEVEL_HIDDEN)) return failure;
  if (const Failure failure = showChanged(printer, environment)) return failure;
  if (const Failure failure = showPerformanceVariables(printer, nullptr, nullptr, nullptr)) {
    return failure;
  }
  if (const Failure failure = showEvents(printer, nullptr, nullptr, nullptr)) return failure;
  return markUnstable(printer);
}
