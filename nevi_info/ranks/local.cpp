/*
 * Collects what this process contributes to a comparison between processes: the library's version
 * line, the variables' values and the settings from the environment. readProcess drives it in that
 * order and stores texts in the readings, with variables referring to them by position. A failure
 * is stored there as text as well as returned, while running out of memory is only returned. The
 * readings are sorted last.
 */
#include "nevi_info/ranks/local.h"

#include <cstdio>
#include <cstring>

#include "nevi_info/check/check.h"
#include "nevi_info/identity/identity.h"
#include "nevi_info/mpit/mpit.h"
#include "nevi_info/mpit/records.h"
#include "nevi_info/variables/record.h"

namespace {

// Open MPI's environment names of its variables.
const char OPEN_MPI_PREFIX[] = "OMPI_MCA_";

// Carries state through the listSettings callback, which returns nothing and so can report a
// failed addition only through the flag.
struct SettingsContext {
  ProcessReadings* readings;
  bool failed;
};

void keepSetting(void* context, const char* name, std::size_t nameLength, const char* value) {
  auto* settings = static_cast<SettingsContext*>(context);
  char variable[NAME_BUFFER_SIZE];
  // The name is bounded by its length and need not end there, so a terminated copy is made for the
  // string comparisons below.
  std::snprintf(variable, sizeof variable, "%.*s", static_cast<int>(nameLength), name);
  const std::size_t prefix = sizeof OPEN_MPI_PREFIX - 1;
  // Leaves out settings that name a per-process variable, either directly or after the 9-character
  // prefix: for "OMPI_MCA_x" both the whole name and "x" are tested.
  const bool launchers =
      isPerProcessVariable(variable) || (std::strncmp(variable, OPEN_MPI_PREFIX, prefix) == 0 &&
                                         isPerProcessVariable(variable + prefix));
  if (launchers) return;
  if (!addSetting(settings->readings, name, nameLength, value)) settings->failed = true;
}

// A boolean is one byte that a library writes as 0 or 1: any other byte was
// never written.
bool holdsUnwrittenBoolean(const VariableRecord& record) {
  if (record.value.state != ValueState::READ) return false;
  if (elementKind(record.info.datatype) != ElementKind::BOOLEAN) return false;
  // Looks no further than the array's MAX_VALUE_ELEMENTS entries, even if the count is larger.
  for (int i = 0; i < record.value.count && i < MAX_VALUE_ELEMENTS; ++i) {
    if (record.value.booleans[i] > 1) return true;
  }
  return false;
}

Failure noMemory() { return makeFailure(FailureKind::NO_MEMORY, "the readings", 1); }

// Keeps what ended the reading in the readings, in the words the other
// processes' first process reports it with.
Failure failedReading(ProcessReadings* readings, const Failure& failure) {
  char text[FAILURE_TEXT_SIZE + 128];
  if (failure.kind == FailureKind::CALL) {
    std::snprintf(text, sizeof text, "%s failed with error %d%s%s", failure.call, failure.code,
                  failure.text[0] != '\0' ? ": " : "", failure.text);
  } else if (failure.kind == FailureKind::IMPOSSIBLE) {
    std::snprintf(text, sizeof text, "%s reported an impossible %s: %lld",
                  failure.call != nullptr ? failure.call : "the library",
                  failure.what != nullptr ? failure.what : "count", failure.count);
  } else {
    std::snprintf(text, sizeof text, "the variables could not be read");
  }
  std::uint32_t position = 0;
  // The failure is kept as a position in the text store, so if the text cannot be added, the
  // memory failure replaces the original one.
  if (!readings->texts.add(text, &position)) return noMemory();
  readings->failure = position;
  return failure;
}

// Reads variable `index`'s value twice and adds it, marked when unstable.
bool addValue(ProcessReadings* readings, VariableRecord* record) {
  std::uint32_t position = 0;
  bool unstable = false;
  if (!readValueTwice(record, &readings->texts, &position, &unstable)) return false;
  // The name's position starts as 0 and is filled in by the next line, where the left side of the
  // && runs before the push copies the reading.
  VariableReading reading{0, position, record->info.scope, unstable ? READING_UNSTABLE : 0};
  return readings->texts.add(record->info.name, &reading.name) && readings->variables.push(reading);
}

}  // namespace

bool readValueTwice(VariableRecord* record, TextStore* texts, std::uint32_t* first,
                    bool* unstable) {
  char buffer[VALUE_TEXT_BUFFER_SIZE];
  readRecordValue(record);
  if (!texts->add(valueText(*record, buffer), first)) return false;
  *unstable = holdsUnwrittenBoolean(*record);
  // Overwrites the record's value, so the first text must already be stored and the booleans
  // checked. Texts that differ, such as "4" and then "5", mark the value unstable.
  readRecordValue(record);
  if (std::strcmp(texts->at(*first), valueText(*record, buffer)) != 0) *unstable = true;
  return true;
}

Failure readProcess(const char* const* environment, ProcessReadings* readings) {
  LibraryIdentity identity;
  readIdentity(&identity);
  // Comes before the identity check because failedReading needs a started text store to write to.
  if (!startReadings(readings, identity.versionLine, "")) return noMemory();
  if (identity.failure) return failedReading(readings, identity.failure);

  // Lives until the function returns, so it spans the counting and all the reads on each return
  // path below.
  ToolSession session;
  int count = 0;
  if (const Failure failure = countVariables(&count)) return failedReading(readings, failure);
  VariableRecord record;
  for (int index = 0; index < count; ++index) {
    if (const Failure failure = readVariableRecord(index, &record)) {
      // Open MPI withdraws the variables of the components MPI_Init closed:
      // their indices stay, and are invalid from then on.
      if (failure.kind == FailureKind::CALL && failure.code == MPI_T_ERR_INVALID_INDEX) continue;
      return failedReading(readings, failure);
    }
    // Skipped for the same reason as in keepSetting: such values belong to one process and would
    // make equal processes look different.
    if (isPerProcessVariable(record.info.name)) continue;
    if (!addValue(readings, &record)) return noMemory();
  }
  SettingsContext settings{readings, false};
  if (const Failure failure = listSettings(environment, keepSetting, &settings)) {
    return failedReading(readings, failure);
  }
  if (settings.failed) return noMemory();
  // Processes are compared by a digest of their encoded readings, so the order must not depend on
  // how the library or the environment lists its entries.
  sortReadings(readings);
  return Failure();
}
