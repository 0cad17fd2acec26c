/*
 * Finds which environment entries set, or look meant to set, a declared variable. findSettings
 * copies each entry's name, tries it through reachedVariable and, when that finds neither a
 * variable nor a prefix, through misspeltPrefix. listSettings runs the whole path: it reads the
 * declared names, finds the settings, sorts them and hands them to a callback without the
 * launcher's own. The environment is pointed into, not copied, so it must outlive Entries and the
 * settings found in it.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nevi_info/declared/declared.h"
#include "nevi_info/mpit/mpit.h"

Entries entriesOf(const char* const* environment, LibraryFamily family) {
  Entries entries{environment, 0, family, launchedByLauncher(family, environment)};
  while (environment[entries.count] != nullptr) ++entries.count;
  return entries;
}

bool mayMeetSettings(const char* const* environment, LibraryFamily family) {
  // Only for MPICH do the entries decide, and a matching prefix is enough, so no declared names
  // are needed here.
  if (family != LibraryFamily::MPICH_FAMILY) return true;
  for (int i = 0; environment[i] != nullptr; ++i) {
    const char* entry = environment[i];
    if (settingPrefixOf(family, entry, entryNameLength(entry)) != nullptr) return true;
  }
  return false;
}

size_t entryNameLength(const char* entry) {
  const char* equalsSign = std::strchr(entry, '=');
  // The first equals sign ends the name, so "A=B=c" gives 1. An entry that starts with one gives
  // 0, like an entry without any.
  return equalsSign != nullptr ? static_cast<size_t>(equalsSign - entry) : 0;
}

bool setByLauncher(const Entries& entries, const char* name, size_t length) {
  return entries.launched && isLauncherName(entries.family, name, length);
}

// The name must end with a NUL at `length`, because the lookup and the text built below read up to
// it.
int reachedVariable(const DeclaredNames& names, const Entries& entries, const char* name,
                    size_t length, const SettingPrefix** prefix) {
  const int own = readsBareNames(entries.family) ? findDeclared(names, name) : -1;
  *prefix = own >= 0 ? nullptr : settingPrefixOf(entries.family, name, length);
  // A variable's own name wins over a prefix. Without either, `own` is -1 and serves as the
  // answer.
  if (own >= 0 || *prefix == nullptr) return own;
  char target[NAME_BUFFER_SIZE];
  const int written = std::snprintf(target, sizeof target, "%s%s", (*prefix)->variablePrefix,
                                    name + std::strlen((*prefix)->prefix));
  // A cut name could match some other variable, so it reaches none. `*prefix` stays set, and the
  // caller still sees a name under the family's prefix.
  if (written <= 0 || written >= static_cast<int>(sizeof target)) return -1;
  return findDeclared(names, target);
}

namespace {

// A name whose prefix is one of the family's misspelt, and whose rest
// names a declared variable: the prefix it was meant to have, and where
// its rest starts; null when it is no such name.
const SettingPrefix* misspeltPrefix(const DeclaredNames& names, const Entries& entries,
                                    const char* name, size_t length, size_t* stem) {
  MisspeltPrefix readings[MAX_MISSPELT_PREFIXES];
  const int count = misspeltPrefixes(entries.family, name, length, readings);
  // The first reading that passes every test wins, and `*stem` is written only then.
  for (int i = 0; i < count; ++i) {
    const char* rest = name + readings[i].restStart;
    const int restLength = static_cast<int>(length - readings[i].restStart);
    char meant[NAME_BUFFER_SIZE];
    const int written =
        std::snprintf(meant, sizeof meant, "%s%.*s", readings[i].variable, restLength, rest);
    if (written <= 0 || written >= static_cast<int>(sizeof meant)) continue;
    if (findDeclared(names, meant) < 0) continue;
    // The name is rebuilt with the right prefix so that settingPrefixOf supplies the family's own
    // SettingPrefix, which the setting can keep after `readings` is gone.
    std::snprintf(meant, sizeof meant, "%s%.*s", readings[i].prefix, restLength, rest);
    const SettingPrefix* prefix = settingPrefixOf(entries.family, meant, std::strlen(meant));
    if (prefix == nullptr) continue;
    *stem = readings[i].restStart;
    return prefix;
  }
  return nullptr;
}

}  // namespace

bool findSettings(const DeclaredNames& names, const Entries& entries, FoundSettings* found) {
  size_t nameBytes = 0;
  // Each name needs its length plus a NUL: "A=1" and "BC=2" take 2 + 3 = 5 bytes. The block is
  // never resized, so pointers into it stay valid.
  for (int i = 0; i < entries.count; ++i) nameBytes += entryNameLength(entries.entries[i]) + 1;
  // There is a slot for every entry, so the loop below can append without a bounds check.
  found->list.reset(static_cast<FoundSetting*>(
      std::calloc(static_cast<size_t>(entries.count) + 1, sizeof(FoundSetting))));
  found->names.reset(static_cast<char*>(std::malloc(nameBytes + 1)));
  found->count = 0;
  if (!found->list || !found->names) return false;

  char* copies = found->names.get();
  for (int i = 0; i < entries.count; ++i) {
    const char* entry = entries.entries[i];
    const size_t length = entryNameLength(entry);
    if (length == 0) continue;
    std::memcpy(copies, entry, length);
    copies[length] = '\0';
    // The value starts just after the equals sign, inside the environment's own text.
    FoundSetting setting{copies, length, entry + length + 1, i, nullptr, -1, 0};
    copies += length + 1;
    setting.variable = reachedVariable(names, entries, setting.name, length, &setting.prefix);
    // For a variable's own name the prefix is null and the stem stays 0.
    if (setting.prefix != nullptr) setting.stem = std::strlen(setting.prefix->prefix);
    // A misspelt name gets a prefix and a stem, but its variable stays -1, since the library does
    // not read it as a setting.
    if (setting.variable < 0 && setting.prefix == nullptr) {
      setting.prefix = misspeltPrefix(names, entries, setting.name, length, &setting.stem);
    }
    // A name under the family's prefix that reaches no variable still looks
    // meant for the library, unless its launcher exports it for its runtime.
    const bool meant = setting.variable >= 0 ||
                       (setting.prefix != nullptr &&
                        !isLauncherName(entries.family, setting.name, setting.nameLength));
    if (meant) found->list.get()[found->count++] = setting;
  }
  return true;
}

int compareSettingNames(const FoundSetting& a, const FoundSetting& b) {
  const int byName = std::strncmp(a.name, b.name, std::min(a.nameLength, b.nameLength));
  if (byName != 0) return byName;
  // When the shared length is equal the shorter name comes first, so "ab" sorts before "abc".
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
  // This gives up the environment's order, but each setting's `entry` still holds its position
  // there.
  std::qsort(settings, static_cast<size_t>(found.count), sizeof(FoundSetting),
             [](const void* a, const void* b) {
               return compareSettingNames(*static_cast<const FoundSetting*>(a),
                                          *static_cast<const FoundSetting*>(b));
             });
  // The launcher's own entries are the same in every process it starts and
  // none of the user's doing: they are passed over.
  for (int i = 0; i < found.count; ++i) {
    // findSettings dropped only launcher names that reach no variable. Those that do reach one are
    // dropped here, and only when the launcher started this process.
    if (setByLauncher(entries, settings[i].name, settings[i].nameLength)) continue;
    // The name lies in memory that `found` releases on return, so a callback that keeps it must
    // copy it.
    each(context, settings[i].name, settings[i].nameLength, settings[i].value);
  }
  return Failure();
}
