// Readings of the library in other processes for the check: which entries
// each one keeps, and what becomes of one that gives no answer.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "state.h"

bool hasFamilyPrefix(const Check* check, const char* entry) {
  return settingPrefixOf(check->environment.entries.family, entry, entryNameLength(entry)) !=
         nullptr;
}

LibraryReadings::~LibraryReadings() {
  releaseReading(&base);
  releaseReading(&defaults);
}

namespace {

bool anyLineRefused(const Check* check) {
  if (!check->lines.refused) return false;
  for (int i = 0; i < check->lines.files.files.settingCount; ++i) {
    if (check->lines.refused.get()[i]) return true;
  }
  return false;
}

}  // namespace

void startWith(Check* check, const bool* keep, PendingReading* pending, bool withoutFiles) {
  const bool noFiles = withoutFiles && readsParamFiles(check->environment.entries.family);
  // Once a line of the files is found refused, every reading with the
  // files reads them without it, as it reads the environment without the
  // refused entries.
  if (!noFiles && anyLineRefused(check)) {
    startWithLines(check, keep, nullptr, pending);
    return;
  }
  ++check->library.readings;
  startReadingWith(check->environment.entries.entries, check->environment.entries.count, keep,
                   noFiles ? WITHOUT_PARAM_FILES : nullptr, pending);
}

void reportReadingFailure(Check* check, const Reading& reading, CheckSink* printer) {
  check->library.readingFailed = true;
  printer->problem(readingFailure(reading));
}

bool readWith(Check* check, const bool* keep, Reading* reading, CheckSink* printer) {
  PendingReading pending;
  startWith(check, keep, &pending);
  finishReadings(&pending, 1, reading);
  if (reading->end == ReadingEnd::ANSWERED) return true;
  reportReadingFailure(check, *reading, printer);
  return false;
}

Owned<bool> keptWithoutRefused(const Check* check) {
  Owned<bool> keep(static_cast<bool*>(
      std::calloc(static_cast<size_t>(check->environment.entries.count) + 1, 1)));
  if (!keep) return keep;
  const EnvironmentSettings& environment = check->environment;
  for (int i = 0; i < environment.entries.count; ++i) keep.get()[i] = !environment.refused.get()[i];
  return keep;
}

bool startDefaults(Check* check, PendingReading* pending) {
  Owned<bool> keep(static_cast<bool*>(
      std::calloc(static_cast<size_t>(check->environment.entries.count) + 1, 1)));
  if (!keep) return false;
  bool any = false;
  for (int i = 0; i < check->environment.entries.count; ++i) {
    const bool setting = hasFamilyPrefix(check, check->environment.entries.entries[i]);
    keep.get()[i] = !setting;
    any = any || setting;
  }
  if (!any) return false;
  startWith(check, keep.get(), pending, true);
  return true;
}

void startWithoutFiles(Check* check, PendingReading* pending) {
  Owned<bool> keep(static_cast<bool*>(
      std::calloc(static_cast<size_t>(check->environment.entries.count) + 1, 1)));
  if (!keep) {
    *pending = PendingReading{};
    pending->startError = ENOMEM;
    return;
  }
  for (int i = 0; i < check->environment.entries.count; ++i) keep.get()[i] = true;
  startWith(check, keep.get(), pending, true);
}
