// Open MPI's parameter files line by line: which files the library reads,
// and readings that leave some of their lines out, through copies of the
// files that hold only the others.
#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nevi_info/model/variables/record.h"
#include "environment_settings.h"
#include "file_settings.h"
#include "library_readings.h"

FileCopies::~FileCopies() {
  for (size_t i = 0; i < blocks.size(); ++i) std::free(blocks[i]);
  if (directory[0] == '\0') return;
  if (DIR* listing = opendir(directory)) {
    while (const dirent* file = readdir(listing)) {
      if (file->d_name[0] != '.') unlinkat(dirfd(listing), file->d_name, 0);
    }
    closedir(listing);
  }
  rmdir(directory);
}

namespace {

// The value of `name` in a reading that answered, or null.
const char* readValue(const Reading& reading, const char* name) {
  if (reading.end != ReadingEnd::ANSWERED) return nullptr;
  const ReadVariable* variable = findReadVariable(reading, name);
  return variable != nullptr ? variable->value : nullptr;
}

// A reading without any setting and without the listed files: a line the
// library dies of then lies in the override file, or the reading names it,
// and Open MPI's layout gives the listed files from it. (The override file
// is the library's own: no setting replaces it.)
bool learnFromReading(const Entries& entries, LibraryReadings* library, FileSettings* lines) {
  Owned<bool> keep(static_cast<bool*>(std::calloc(static_cast<size_t>(entries.count) + 1, 1)));
  if (!keep) return false;
  for (int i = 0; i < entries.count; ++i) {
    const char* entry = entries.entries[i];
    keep.get()[i] = !hasFamilyPrefix(entries.family, entry) && !entryNamesParamFileList(entry);
  }
  char noList[sizeof PARAM_FILE_LIST_ENTRY + 16];
  std::snprintf(noList, sizeof noList, "%s/dev/null", PARAM_FILE_LIST_ENTRY);
  const char* const withoutList[] = {noList, nullptr};
  PendingReading pending;
  startReadingWith(entries.entries, entries.count, keep.get(), withoutList, &pending);
  ++library->readings;
  Reading reading;
  finishReadings(&pending, 1, &reading);
  char list[VALUE_TEXT_BUFFER_SIZE] = "";
  const char* overrideFile = readValue(reading, "mca_base_override_param_file");
  const char* searchPath = readValue(reading, "mca_base_param_file_path");
  bool known = overrideFile != nullptr;
  if (const char* set = listedParamFiles(entries.entries)) {
    std::snprintf(list, sizeof list, "%s", set);
  } else {
    known = known && defaultParamFileList(entryValue(entries.entries, "HOME"), overrideFile, list,
                                          sizeof list);
  }
  const bool read = known && readListedParamFiles(list, searchPath != nullptr ? searchPath : "",
                                                  overrideFile, &lines->files);
  releaseReading(&reading);
  return read;
}

// Keeps `block` (from malloc) until the check ends; false when it cannot.
bool keep(FileCopies* copies, void* block) {
  if (block != nullptr && copies->blocks.push(block)) return true;
  std::free(block);
  return false;
}

// Writes a copy of the lines [from, to) of `files` that `keepLine` marks
// into the copies' directory; its path, kept with the copies, or null.
const char* writeCopy(FileSettings* lines, int from, int to, const bool* keepLine) {
  FileCopies& copies = lines->copies;
  char path[sizeof copies.directory + 32];
  std::snprintf(path, sizeof path, "%s/%d.conf", copies.directory, copies.made++);
  std::FILE* out = std::fopen(path, "we");
  if (out == nullptr) return nullptr;
  for (int i = from; i < to; ++i) {
    if (keepLine[i]) writeParamLine(out, lines->files.files.settings[i]);
  }
  if (std::fclose(out) != 0) return nullptr;
  char* kept = strdup(path);
  return keep(&copies, kept) ? kept : nullptr;
}

bool makeDirectory(FileCopies* copies) {
  if (copies->directory[0] != '\0') return true;
  const char* temporary = std::getenv("TMPDIR");
  if (temporary == nullptr || temporary[0] == '\0') temporary = "/tmp";
  const int written = std::snprintf(copies->directory, sizeof copies->directory,
                                    "%s/nevi_info-XXXXXX", temporary);
  if (written < 0 || static_cast<size_t>(written) >= sizeof copies->directory ||
      mkdtemp(copies->directory) == nullptr) {
    copies->directory[0] = '\0';
    return false;
  }
  return true;
}

}  // namespace

bool learnParamFiles(const EnvironmentSettings& environment, LibraryReadings* library,
                     FileSettings* lines) {
  const Entries& entries = environment.entries;
  if (!readsParamFiles(entries.family)) return false;
  if (!lines->files.listed && !diedOpening(*library) &&
      !readLibraryParamFiles(library->declared, entries.family, &lines->files)) {
    return false;
  }
  if (!lines->files.listed && !learnFromReading(entries, library, lines)) return false;
  const auto count = static_cast<size_t>(lines->files.files.settingCount) + 1;
  lines->refused.reset(static_cast<bool*>(std::calloc(count, 1)));
  lines->refusalText.reset(static_cast<char**>(std::calloc(count, sizeof(char*))));
  return lines->refused && lines->refusalText;
}

const char* const* fileCopyEntries(FileSettings* lines, const bool* keepLine) {
  const ParamReading& files = lines->files.files;
  const int listed = lines->files.overrideFrom;
  Owned<bool> notRefused(static_cast<bool*>(std::calloc(static_cast<size_t>(listed) + 1, 1)));
  if (!notRefused || !makeDirectory(&lines->copies)) return nullptr;
  if (keepLine == nullptr) {
    for (int i = 0; i < listed; ++i) {
      notRefused.get()[i] = !lines->refused || !lines->refused.get()[i];
    }
    keepLine = notRefused.get();
  }
  // One copy per listed file, in their order; the lines of one file follow
  // each other.
  size_t length = sizeof PARAM_FILE_LIST_ENTRY + sizeof "/dev/null";
  Array<const char*> copies;
  for (int from = 0; from < listed;) {
    int to = from + 1;
    while (to < listed && std::strcmp(files.settings[to].file, files.settings[from].file) == 0) {
      ++to;
    }
    const char* copy = writeCopy(lines, from, to, keepLine);
    if (copy == nullptr || !copies.push(copy)) return nullptr;
    length += std::strlen(copy) + 1;
    from = to;
  }
  auto* list = static_cast<char*>(std::malloc(length));
  if (!keep(&lines->copies, list)) return nullptr;
  size_t written = static_cast<size_t>(std::snprintf(list, length, "%s", PARAM_FILE_LIST_ENTRY));
  for (size_t i = 0; i < copies.size(); ++i) {
    written += static_cast<size_t>(
        std::snprintf(list + written, length - written, "%s%s", i > 0 ? "," : "", copies[i]));
  }
  // No line at all: the list names nothing that exists.
  if (copies.size() == 0) std::snprintf(list + written, length - written, "/dev/null");
  auto** entries = static_cast<const char**>(std::calloc(2, sizeof(const char*)));
  if (!keep(&lines->copies, static_cast<void*>(entries))) return nullptr;
  entries[0] = list;
  return entries;
}

void startWithLines(const EnvironmentSettings& environment, LibraryReadings* library,
                    FileSettings* lines, const bool* keep, const bool* keepLine,
                    PendingReading* pending) {
  const Entries& entries = environment.entries;
  const char* const* copies = fileCopyEntries(lines, keepLine);
  Owned<bool> kept(static_cast<bool*>(std::calloc(static_cast<size_t>(entries.count) + 1, 1)));
  if (copies == nullptr || !kept) {
    *pending = PendingReading{};
    pending->startError = copies == nullptr && errno != 0 ? errno : ENOMEM;
    return;
  }
  for (int i = 0; i < entries.count; ++i) {
    const char* entry = entries.entries[i];
    kept.get()[i] = keep[i] && !entryNamesParamFileList(entry);
  }
  ++library->readings;
  startReadingWith(entries.entries, entries.count, kept.get(), copies, pending);
}
