// Readings of the library in other processes for the check: which entries
// each one keeps, and what becomes of one that gives no answer.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "nevi_info/family/verdict/components.h"
#include "nevi_info/library/mpit/mpit.h"
#include "environment_settings.h"
#include "file_settings.h"
#include "library_readings.h"

bool hasFamilyPrefix(LibraryFamily family, const char* entry) {
  return settingPrefixOf(family, entry, entryNameLength(entry)) != nullptr;
}

LibraryReadings::~LibraryReadings() {
  releaseReading(&base);
  releaseReading(&defaults);
}

namespace {

bool anyLineRefused(const FileSettings& lines) {
  if (!lines.refused) return false;
  for (int i = 0; i < lines.files.files.settingCount; ++i) {
    if (lines.refused.get()[i]) return true;
  }
  return false;
}

}  // namespace

void startWith(const EnvironmentSettings& environment, LibraryReadings* library,
               FileSettings* lines, const bool* keep, PendingReading* pending, bool withoutFiles) {
  const Entries& entries = environment.entries;
  const bool noFiles = withoutFiles && readsParamFiles(entries.family);
  // Once a line of the files is found refused, every reading with the
  // files reads them without it, as it reads the environment without the
  // refused entries.
  if (!noFiles && anyLineRefused(*lines)) {
    startWithLines(environment, library, lines, keep, nullptr, pending);
    return;
  }
  ++library->readings;
  startReadingWith(entries.entries, entries.count, keep, noFiles ? WITHOUT_PARAM_FILES : nullptr,
                   pending);
}

void reportReadingFailure(LibraryReadings* library, const Reading& reading, CheckSink* printer) {
  library->readingFailed = true;
  printer->problem(readingFailure(reading));
}

bool readWith(const EnvironmentSettings& environment, LibraryReadings* library, FileSettings* lines,
              const bool* keep, Reading* reading, CheckSink* printer) {
  PendingReading pending;
  startWith(environment, library, lines, keep, &pending);
  finishReadings(&pending, 1, reading);
  if (reading->end == ReadingEnd::ANSWERED) return true;
  reportReadingFailure(library, *reading, printer);
  return false;
}

Owned<bool> keptWithoutRefused(const EnvironmentSettings& environment) {
  Owned<bool> keep(
      static_cast<bool*>(std::calloc(static_cast<size_t>(environment.entries.count) + 1, 1)));
  if (!keep) return keep;
  for (int i = 0; i < environment.entries.count; ++i) keep.get()[i] = !environment.refused.get()[i];
  return keep;
}

bool startDefaults(const EnvironmentSettings& environment, LibraryReadings* library,
                   FileSettings* lines, PendingReading* pending) {
  const Entries& entries = environment.entries;
  Owned<bool> keep(static_cast<bool*>(std::calloc(static_cast<size_t>(entries.count) + 1, 1)));
  if (!keep) return false;
  bool any = false;
  for (int i = 0; i < entries.count; ++i) {
    const bool setting = hasFamilyPrefix(entries.family, entries.entries[i]);
    keep.get()[i] = !setting;
    any = any || setting;
  }
  if (!any) return false;
  startWith(environment, library, lines, keep.get(), pending, true);
  return true;
}

void startWithoutFiles(const EnvironmentSettings& environment, LibraryReadings* library,
                       FileSettings* lines, PendingReading* pending) {
  const int count = environment.entries.count;
  Owned<bool> keep(static_cast<bool*>(std::calloc(static_cast<size_t>(count) + 1, 1)));
  if (!keep) {
    *pending = PendingReading{};
    pending->startError = ENOMEM;
    return;
  }
  for (int i = 0; i < count; ++i) keep.get()[i] = true;
  startWith(environment, library, lines, keep.get(), pending, true);
}

ReadKind kindOfInfo(const VariableInfo& info) {
  if (info.datatype != MPI_CHAR) return ReadKind::OTHER;
  return isFrameworkVariable(info.name, info.description) ? ReadKind::SELECTION : ReadKind::TEXT;
}

ReadKind kindOfVariable(const LibraryReadings& library, int variable) {
  const Declared& declared = library.declared.list.get()[variable];
  if (declared.index < 0) {
    const ReadVariable* read = library.base.end == ReadingEnd::ANSWERED
                                   ? findReadVariable(library.base, declared.name)
                                   : nullptr;
    return read != nullptr ? read->kind : ReadKind::OTHER;
  }
  VariableInfo info;
  return readVariable(declared.index, &info) ? ReadKind::OTHER : kindOfInfo(info);
}
