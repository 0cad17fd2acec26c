/*
 * Matches the environment's entries with the variables a library declares. An entry's name is
 * tried as a variable's own name where the family reads those, then under the family's prefixes,
 * then as a misspelling of one, and findSettings keeps what reaches a variable or looks meant to.
 * listSettings runs the whole path for the linked library: it reads the declared names, finds the
 * settings, sorts them and hands them to a callback.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nevi_info/model/declared/declared.h"
#include "nevi_info/library/mpit/mpit.h"

Entries entriesOf(const char* const* environment, LibraryFamily family) {
  // Whether the launcher started the process is decided here once, from the whole environment, and
  // setByLauncher relies on it for each name.
  Entries entries{environment, 0, family, launchedByLauncher(family, environment)};
  while (environment[entries.count] != nullptr) ++entries.count;
  return entries;
}

bool mayMeetSettings(const char* const* environment, LibraryFamily family) {
  // Such a family may take settings from places or names that a scan for prefixes would not show,
  // so the answer is yes without looking.
  if (readsParamFiles(family) || !readsOnlyPrefixedNames(family)) return true;
  for (int i = 0; environment[i] != nullptr; ++i) {
    const char* entry = environment[i];
    if (settingPrefixOf(family, entry, entryNameLength(entry)) != nullptr) return true;
  }
  return false;
}

size_t entryNameLength(const char* entry) {
  // The first equals sign ends the name: "OMPI_MCA_btl_tcp_if_include=lo=x" has the value "lo=x".
  // An entry that starts with the sign and one without any both give 0.
  const char* equalsSign = std::strchr(entry, '=');
  return equalsSign != nullptr ? static_cast<size_t>(equalsSign - entry) : 0;
}

bool setByLauncher(const Entries& entries, const char* name, size_t length) {
  return entries.launched && isLauncherName(entries.family, name, length);
}

namespace {

// The variable `name` (of `length` bytes) reaches under `prefix`: the
// prefix replaced by the family's own, or one of the family's other names;
// -1 when none. `*other` tells which.
int prefixedVariable(const DeclaredNames& names, const Entries& entries, const char* name,
                     size_t length, const SettingPrefix& prefix, bool* other) {
  *other = false;
  char target[NAME_BUFFER_SIZE];
  const size_t prefixLength = std::strlen(prefix.prefix);
  // The rest of the name goes behind the prefix that variables carry: "MPICH_ASYNC_PROGRESS"
  // becomes "MPIR_CVAR_ASYNC_PROGRESS", and "OMPI_MCA_btl" becomes "btl". `length` must be at
  // least the prefix's length, or the difference would wrap.
  const int written = std::snprintf(target, sizeof target, "%s%.*s", prefix.variablePrefix,
                                    static_cast<int>(length - prefixLength), name + prefixLength);
  // A name cut to the buffer could match a different variable, so one that does not fit reaches
  // none.
  if (written <= 0 || written >= static_cast<int>(sizeof target)) return -1;
  const int own = findDeclared(names, target);
  if (own >= 0) return own;
  const char* otherName = otherNameOf(entries.family, name + prefixLength, length - prefixLength);
  if (otherName == nullptr) return -1;
  // The family may know another name for a variable that this library does not declare; the result
  // is then -1 and `*other` stays false.
  const int found = findDeclared(names, otherName);
  *other = found >= 0;
  return found;
}

// Lets findMeantName test its guesses against the table; `context` is the DeclaredNames that
// findSettings passes.
bool isDeclared(const void* context, const char* variable) {
  return findDeclared(*static_cast<const DeclaredNames*>(context), variable) >= 0;
}

}  // namespace

int reachedVariable(const DeclaredNames& names, const Entries& entries, const char* name,
                    size_t length, const SettingPrefix** prefix, bool* otherName) {
  bool other = false;
  // A declared own name wins over the prefix it starts with, so "MPIR_CVAR_ASYNC_PROGRESS" is
  // reached with a null prefix. The lookup ignores `length`, so `name` must end in a NUL there.
  const int own = readsBareNames(entries.family) ? findDeclared(names, name) : -1;
  *prefix = own >= 0 ? nullptr : settingPrefixOf(entries.family, name, length);
  const int reached = own >= 0 || *prefix == nullptr
                          ? own
                          : prefixedVariable(names, entries, name, length, **prefix, &other);
  if (otherName != nullptr) *otherName = other;
  return reached;
}

bool findSettings(const DeclaredNames& names, const Entries& entries, FoundSettings* found) {
  // Each name is copied, with room for what a misspelt one meant.
  size_t nameBytes = 0;
  // An entry whose name has L bytes gets 2L + 3: L + 1 for the copy and its NUL, and L + 2 for the
  // name meant. "OMPI_MCAb_tl_vader_flags" has 24 bytes and gets 51, of which 25 and 16 are used.
  for (int i = 0; i < entries.count; ++i) nameBytes += 2 * entryNameLength(entries.entries[i]) + 3;
  found->list.reset(static_cast<FoundSetting*>(
      std::calloc(static_cast<size_t>(entries.count) + 1, sizeof(FoundSetting))));
  found->names.reset(static_cast<char*>(std::malloc(nameBytes + 1)));
  found->count = 0;
  if (!found->list || !found->names) return false;

  // `copies` moves forward through one block that is not resized, so the pointers stored in the
  // settings stay good as long as `found->names` does.
  char* copies = found->names.get();
  for (int i = 0; i < entries.count; ++i) {
    const char* entry = entries.entries[i];
    const size_t length = entryNameLength(entry);
    if (length == 0) continue;
    std::memcpy(copies, entry, length);
    copies[length] = '\0';
    // The value is not copied: it points into the environment's own text, which must outlive the
    // settings.
    FoundSetting setting{copies, length, entry + length + 1, i, nullptr, -1, 0, nullptr, false};
    copies += length + 1;
    setting.variable =
        reachedVariable(names, entries, setting.name, length, &setting.prefix, &setting.otherName);
    if (setting.prefix != nullptr) setting.stem = std::strlen(setting.prefix->prefix);
    MeantName meant;
    // Only a name that reached nothing and carries no correct prefix is tried as a misspelling.
    if (setting.variable < 0 && setting.prefix == nullptr &&
        findMeantName(entries.family, setting.name, length, isDeclared, &names, &meant)) {
      // A misspelt prefix is read as no setting at all: the name meant is
      // kept for the report.
      setting.prefix = meant.prefix;
      const size_t restLength = std::strlen(meant.rest);
      std::memcpy(copies, meant.rest, restLength + 1);
      setting.meant = copies;
      copies += restLength + 1;
    }
    // A name under the family's prefix that reaches no variable still looks
    // meant for the library, unless its launcher exports it for its runtime.
    const bool looksMeant = setting.variable >= 0 ||
                            (setting.prefix != nullptr &&
                             !isLauncherName(entries.family, setting.name, setting.nameLength));
    // The list has a slot for every entry, so this cannot run past its end; the bytes of a dropped
    // name just stay unused.
    if (looksMeant) found->list.get()[found->count++] = setting;
  }
  return true;
}

int compareSettingNames(const FoundSetting& a, const FoundSetting& b) {
  // Compares the length both names share, then puts the shorter first: "btl" comes before
  // "btl_tcp" because 3 is less than 7.
  const int byName = std::strncmp(a.name, b.name, std::min(a.nameLength, b.nameLength));
  if (byName != 0) return byName;
  return a.nameLength < b.nameLength ? -1 : (a.nameLength > b.nameLength ? 1 : 0);
}

Failure listSettings(const char* const* environment,
                     void (*each)(void* context, const char* name, std::size_t nameLength,
                                  const char* value),
                     void* context) {
  const Entries entries = entriesOf(environment, linkedLibraryFamily());
  DeclaredNames names;
  if (Failure failure = readDeclaredNames(&names, true)) return failure;
  FoundSettings found;
  if (!findSettings(names, entries, &found)) return noMemoryFor("the settings", names.count);
  FoundSetting* settings = found.list.get();
  // Sorting moves the records alone; the name and value pointers inside them lead elsewhere and
  // stay valid.
  std::qsort(settings, static_cast<size_t>(found.count), sizeof(FoundSetting),
             [](const void* a, const void* b) {
               return compareSettingNames(*static_cast<const FoundSetting*>(a),
                                          *static_cast<const FoundSetting*>(b));
             });
  // The launcher's own entries are the same in every process it starts and
  // none of the user's doing: they are passed over.
  for (int i = 0; i < found.count; ++i) {
    if (setByLauncher(entries, settings[i].name, settings[i].nameLength)) continue;
    // The name belongs to `found`, which goes away on return, so a callback that wants to keep it
    // must copy it.
    each(context, settings[i].name, settings[i].nameLength, settings[i].value);
  }
  return Failure();
}
