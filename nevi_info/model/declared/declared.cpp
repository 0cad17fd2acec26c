/*
 * Keeps a table of variable names sorted by text, filled either from the open tool interface or
 * from a reading, and looks names up in it by binary search. Both fillers empty the table first,
 * collect copies of the names and sort last, so lookups belong after a filling that succeeded. The
 * functions for parameter files go through the same table: a name gives an index, the index gives
 * the library's value, and those texts say which files to read.
 */
#include "nevi_info/model/declared/declared.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nevi_info/library/mpit/mpit.h"
#include "nevi_info/model/variables/record.h"

namespace {

// This order and the one in compareNameToDeclared have to stay the same, since the binary search
// relies on the order the sort left.
int compareDeclared(const void* a, const void* b) {
  return std::strcmp(static_cast<const Declared*>(a)->name, static_cast<const Declared*>(b)->name);
}

// bsearch hands over the key first, so the first argument is a bare text and only the second is a
// table entry.
int compareNameToDeclared(const void* name, const void* entry) {
  return std::strcmp(static_cast<const char*>(name), static_cast<const Declared*>(entry)->name);
}

// Frees the names but not the values, which are borrowed from a reading. The count drops to zero
// with the list, so the table can be filled again or released twice.
void releaseNames(DeclaredNames* names) {
  for (int i = 0; i < names->count; ++i) std::free(names->list.get()[i].name);
  names->list.reset();
  names->count = 0;
}

// The text this process's library holds for the variable `name`, copied
// into `out`; false when it declares no such variable here or the value
// cannot be read.
bool libraryHolds(const DeclaredNames& names, const char* name, char* out, size_t size) {
  const int found = findDeclared(names, name);
  // An entry that came from a reading has index -1: this process has no variable to ask for it.
  if (found < 0 || names.list.get()[found].index < 0) return false;
  VariableRecord record;
  if (readVariableRecord(names.list.get()[found].index, &record) || readRecordValue(&record) ||
      record.value.state != ValueState::READ) {
    return false;
  }
  char buffer[VALUE_TEXT_BUFFER_SIZE];
  const int written = std::snprintf(out, size, "%s", valueText(record, buffer));
  // A text that does not fit counts as not held, so no caller works with a shortened list of
  // files. With a size of 8, a text of 8 characters gives 8, which is not below 8.
  return written >= 0 && static_cast<size_t>(written) < size;
}

}  // namespace

namespace {

// The linked library's version text, asked once per process: the library
// linked does not change, and the run asks for its family before it decides
// whether to check in a child, then the check asks again. (A plain static,
// zero before the program starts: the program has one thread, and a
// guarded one would need the C++ runtime.)
struct LinkedVersion {
  bool known;
  bool read;
  char text[MPI_MAX_LIBRARY_VERSION_STRING];
};

const LinkedVersion& linkedVersion() {
  static LinkedVersion version;
  if (!version.known) {
    // A failed read is remembered too: `known` is set either way, and the library is not asked
    // again.
    version.read = !readLibraryVersion(version.text);
    version.known = true;
  }
  return version;
}

}  // namespace

LibraryFamily linkedLibraryFamily() {
  const LinkedVersion& version = linkedVersion();
  return version.read ? familyOfVersion(version.text) : LibraryFamily::OTHER_FAMILY;
}

const char* linkedLibraryVersion() {
  const LinkedVersion& version = linkedVersion();
  // The text lives in the static record, so the pointer stays good for the rest of the run.
  return version.read ? version.text : nullptr;
}

bool isWithdrawn(const Failure& failure) {
  return failure.kind == FailureKind::CALL && failure.code == MPI_T_ERR_INVALID_INDEX;
}

DeclaredNames::~DeclaredNames() { releaseNames(this); }

Failure noMemoryFor(const char* what, long long count) {
  Failure failure = makeFailure(FailureKind::NO_MEMORY, what, count);
  failure.subject = "variables";
  return failure;
}

Failure readDeclaredNames(DeclaredNames* names, bool passWithdrawn) {
  releaseNames(names);
  int declaredCount = 0;
  if (Failure failure = countVariables(&declaredCount)) return failure;
  declaredCount = std::max(declaredCount, 0);
  // The extra element keeps the request above zero bytes, so a null result means that memory ran
  // out even when nothing is declared.
  names->list.reset(static_cast<Declared*>(
      std::calloc(static_cast<size_t>(declaredCount) + 1, sizeof(Declared))));
  if (!names->list) return noMemoryFor("the names", declaredCount);
  VariableInfo info;
  for (int index = 0; index < declaredCount; ++index) {
    if (Failure failure = readVariable(index, &info)) {
      // A withdrawn variable leaves no gap in the table. With three variables and index 1
      // withdrawn, the list holds indices 0 and 2 and the count is 2, so a position is not an
      // index.
      if (passWithdrawn && isWithdrawn(failure)) continue;
      return failure;
    }
    char* name = strdup(info.name);
    if (name == nullptr) return noMemoryFor("the names", declaredCount);
    names->list.get()[names->count++] = {name, index, nullptr};
  }
  // A failure above returns before this sort, and the names read so far are then still in index
  // order, which findDeclared cannot search.
  std::qsort(names->list.get(), static_cast<size_t>(names->count), sizeof(Declared),
             compareDeclared);
  return Failure();
}

bool declareFromReading(DeclaredNames* names, const Reading& reading) {
  releaseNames(names);
  names->list.reset(static_cast<Declared*>(
      std::calloc(static_cast<size_t>(reading.count) + 1, sizeof(Declared))));
  if (!names->list) return false;
  for (int i = 0; i < reading.count; ++i) {
    char* name = strdup(reading.variables[i].name);
    if (name == nullptr) return false;
    // The name is copied but the value is only pointed to, so whatever holds the reading's values
    // must outlive their use here.
    names->list.get()[names->count++] = {name, -1, reading.variables[i].value};
  }
  std::qsort(names->list.get(), static_cast<size_t>(names->count), sizeof(Declared),
             compareDeclared);
  return true;
}

int findDeclared(const DeclaredNames& names, const char* name) {
  const void* found = std::bsearch(name, names.list.get(), static_cast<size_t>(names.count),
                                   sizeof(Declared), compareNameToDeclared);
  return found != nullptr ? static_cast<int>(static_cast<const Declared*>(found) - names.list.get())
                          : -1;
}

// Scans the whole table because it is sorted by name, not by index. In a table from a reading
// every index is -1, and the first name in order is returned.
const char* lastDeclaredName(const DeclaredNames& names) {
  const Declared* last = nullptr;
  for (int i = 0; i < names.count; ++i) {
    const Declared& declared = names.list.get()[i];
    if (last == nullptr || declared.index > last->index) last = &declared;
  }
  return last != nullptr ? last->name : nullptr;
}

LibraryParamFiles::~LibraryParamFiles() { releaseParamReading(&files); }

bool readLibraryParamFiles(const DeclaredNames& names, LibraryFamily family,
                           LibraryParamFiles* files) {
  if (!readsParamFiles(family)) return true;
  char list[VALUE_TEXT_BUFFER_SIZE];
  char searchPath[VALUE_TEXT_BUFFER_SIZE];
  // A library that does not hold the list leaves `files` unread with `listed` still false, which
  // is no failure.
  if (!libraryHolds(names, "mca_base_param_files", list, sizeof list)) return true;
  if (!libraryHolds(names, "mca_base_param_file_path", searchPath, sizeof searchPath)) {
    searchPath[0] = '\0';
  }
  char override[VALUE_TEXT_BUFFER_SIZE];
  if (!libraryHolds(names, "mca_base_override_param_file", override, sizeof override)) {
    override[0] = '\0';
  }
  return readListedParamFiles(list, searchPath, override, files);
}

bool paramFilesDefault(const DeclaredNames& names, const char* home, const char* variable,
                       char* out, size_t size) {
  char overrideFile[VALUE_TEXT_BUFFER_SIZE];
  if (!libraryHolds(names, "mca_base_override_param_file", overrideFile, sizeof overrideFile)) {
    return false;
  }
  // The override file is held as a text of its own; for another variable it goes into the default
  // list built for `home`.
  if (std::strcmp(variable, "mca_base_override_param_file") != 0) {
    return defaultParamFileList(home, overrideFile, out, size);
  }
  const int written = std::snprintf(out, size, "%s", overrideFile);
  return written >= 0 && static_cast<size_t>(written) < size;
}

bool readListedParamFiles(const char* list, const char* searchPath, const char* override,
                          LibraryParamFiles* files) {
  // `listed` stays false when this fails, but remains true when the override file read after it
  // fails.
  if (!readParamFiles(list, searchPath, &files->files)) return false;
  // The override file, when there is one, is read last and wins over the
  // environment and every other file.
  files->overrideFrom = files->files.settingCount;
  files->listed = true;
  return override[0] == '\0' || readParamFile(override, &files->files);
}
