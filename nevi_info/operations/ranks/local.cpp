#include "nevi_info/operations/ranks/local.h"

#include <cstdio>
#include <cstring>

#include "nevi_info/model/declared/declared.h"
#include "nevi_info/model/variables/identity.h"
#include "nevi_info/library/mpit/mpit.h"
#include "nevi_info/library/mpit/records.h"
#include "nevi_info/model/variables/record.h"

namespace {

struct SettingsContext {
  ProcessReadings* readings;
  bool failed;
};

void keepSetting(void* context, const char* name, std::size_t nameLength, const char* value) {
  auto* settings = static_cast<SettingsContext*>(context);
  char variable[NAME_BUFFER_SIZE];
  std::snprintf(variable, sizeof variable, "%.*s", static_cast<int>(nameLength), name);
  // The launcher's values of each process's own, under their environment
  // names.
  if (isPerProcessVariable(variable)) return;
  if (!addSetting(settings->readings, name, nameLength, value)) settings->failed = true;
}

Failure noMemory() { return makeFailure(FailureKind::NO_MEMORY, "the readings", 1); }

// Keeps what ended the reading in the readings, in the words the other
// processes' first process reports it with: a failed call or an impossible
// count in the words every operation uses.
Failure failedReading(ProcessReadings* readings, const Failure& failure) {
  char text[FAILURE_TEXT_SIZE + 128] = "the variables could not be read";
  if (failure.kind == FailureKind::CALL || failure.kind == FailureKind::IMPOSSIBLE) {
    // The last byte stays the terminator whatever the length.
    std::FILE* stream = fmemopen(text, sizeof text - 1, "w");
    if (stream != nullptr) {
      writeFailure(stream, failure);
      std::fclose(stream);
    }
  }
  std::uint32_t position = 0;
  if (!readings->texts.add(text, &position)) return noMemory();
  readings->failure = position;
  return failure;
}

// Reads variable `index`'s value twice and adds it, marked when unstable.
bool addValue(ProcessReadings* readings, VariableRecord* record) {
  std::uint32_t position = 0;
  bool unstable = false;
  if (!readValueTwice(record, &readings->texts, &position, &unstable)) return false;
  VariableReading reading{0, position, record->info.scope, unstable ? READING_UNSTABLE : 0};
  return readings->texts.add(record->info.name, &reading.name) && readings->variables.push(reading);
}

}  // namespace

bool readValueTwice(VariableRecord* record, TextStore* texts, std::uint32_t* first,
                    bool* unstable) {
  char buffer[VALUE_TEXT_BUFFER_SIZE];
  // A value that cannot be read is compared by its text, "(unreadable)".
  (void)readRecordValue(record);
  if (!texts->add(valueText(*record, buffer), first)) return false;
  // A value the library does not write can tell two processes apart only
  // by what their buffers or stacks happened to hold.
  *unstable = record->value.state == ValueState::UNWRITTEN;
  (void)readRecordValue(record);
  if (record->value.state == ValueState::UNWRITTEN ||
      std::strcmp(texts->at(*first), valueText(*record, buffer)) != 0) {
    *unstable = true;
  }
  return true;
}

Failure readProcess(const char* const* environment, ProcessReadings* readings) {
  LibraryIdentity identity;
  // What could not be read is kept in the identity, and reported below.
  (void)readIdentity(&identity);
  if (!startReadings(readings, identity.versionLine, "")) return noMemory();
  if (identity.failure) return failedReading(readings, identity.failure);

  ToolSession session;
  int count = 0;
  if (const Failure failure = countVariables(&count)) return failedReading(readings, failure);
  VariableRecord record;
  for (int index = 0; index < count; ++index) {
    if (const Failure failure = readVariableRecord(index, &record)) {
      if (isWithdrawn(failure)) continue;
      return failedReading(readings, failure);
    }
    if (isPerProcessVariable(record.info.name)) continue;
    if (!addValue(readings, &record)) return noMemory();
  }
  SettingsContext settings{readings, false};
  if (const Failure failure = listSettings(environment, keepSetting, &settings)) {
    return failedReading(readings, failure);
  }
  if (settings.failed) return noMemory();
  sortReadings(readings);
  return Failure();
}
