#include "nevi_info/operations/changed/changed.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nevi_info/model/declared/declared.h"
#include "nevi_info/base/memory/owned.h"
#include "nevi_info/library/mpit/mpit.h"
#include "nevi_info/library/children/children.h"
#include "nevi_info/model/unread/unread.h"
#include "nevi_info/model/variables/record.h"

namespace {

// Where a variable's value comes from, written into `source`: the override
// file's last line for it, else the first environment entry that reaches
// it (its own name, or a prefix of the family replaced), marked as the
// launcher's when the launcher set it, else of the first parameter file
// that sets it, its last line. False when none is known.
bool sourceOf(const Entries& entries, const DeclaredNames& names, const LibraryParamFiles& files,
              const char* variable, char* source, size_t size) {
  const ParamReading& lines = files.files;
  const FileSetting* overriding = nullptr;
  for (int i = files.overrideFrom; i < lines.settingCount; ++i) {
    if (std::strcmp(lines.settings[i].name, variable) == 0) overriding = &lines.settings[i];
  }
  if (overriding != nullptr) {
    std::snprintf(source, size, "%s:%d", overriding->file, overriding->line);
    return true;
  }
  for (int i = 0; i < entries.count; ++i) {
    const char* entry = entries.entries[i];
    const size_t length = entryNameLength(entry);
    if (length == 0 || length >= NAME_BUFFER_SIZE) continue;
    char name[NAME_BUFFER_SIZE];
    std::memcpy(name, entry, length);
    name[length] = '\0';
    const SettingPrefix* prefix = nullptr;
    const int reached = reachedVariable(names, entries, name, length, &prefix);
    if (reached < 0 || std::strcmp(names.list.get()[reached].name, variable) != 0) continue;
    std::snprintf(source, size, setByLauncher(entries, name, length) ? "the launcher's %s" : "%s",
                  name);
    return true;
  }
  const FileSetting* taken = nullptr;
  for (int i = 0; i < files.overrideFrom; ++i) {
    const FileSetting& line = lines.settings[i];
    if (taken != nullptr && std::strcmp(taken->file, line.file) != 0) break;
    if (std::strcmp(line.name, variable) == 0) taken = &line;
  }
  if (taken != nullptr) {
    std::snprintf(source, size, "%s:%d", taken->file, taken->line);
    return true;
  }
  std::snprintf(source, size, "an unknown source");
  return false;
}

// MPICH reports a text variable's default through the tool interface
// whatever is set, and reads the setting only in MPI_Init.
constexpr const char* TEXT_READ_IN_INIT =
    "the library reports this text's default whatever is set and reads the setting only in "
    "MPI_Init; nevi_info -check tries it with MPI_Init";

// Hands the printer, sorted by name, each setting of an MPICH text that
// holds its default and not what the setting asks for: whether the library
// took it, only MPI_Init shows. Returns how many, or -1 when memory ran out.
int reportNotShown(ChangedSink& printer, const Entries& entries, const DeclaredNames& names,
                   const Reading& defaults) {
  if (!textReportsDefault(entries.family)) return 0;
  FoundSettings found;
  if (!findSettings(names, entries, &found)) return -1;
  FoundSetting* settings = found.list.get();
  std::sort(settings, settings + found.count, [](const FoundSetting& a, const FoundSetting& b) {
    return compareSettingNames(a, b) < 0;
  });
  VariableRecord record;
  char buffer[VALUE_TEXT_BUFFER_SIZE];
  int notShown = 0;
  for (int i = 0; i < found.count; ++i) {
    const FoundSetting& setting = settings[i];
    if (setting.variable < 0) continue;
    const int index = names.list.get()[setting.variable].index;
    if (index < 0 || readVariableRecord(index, &record)) continue;
    if (readRecordValue(&record) || record.value.state != ValueState::READ) continue;
    if (record.value.kind != ElementKind::TEXT) continue;
    const char* held = valueText(record, buffer);
    // A text that moved from its default is shown with the variables.
    const ReadVariable* fallback = findReadVariable(defaults, record.info.name);
    if (fallback == nullptr || fallback->value == nullptr) continue;
    if (std::strcmp(held, fallback->value) != 0 || std::strcmp(held, setting.value) == 0) continue;
    printer.settingNotShown({setting.name, setting.value, record.info.name,
                             setByLauncher(entries, setting.name, setting.nameLength),
                             TEXT_READ_IN_INIT});
    ++notShown;
  }
  return notShown;
}

// Why the library never reads the changed variable of `record` (at `found`
// in the names), into `reason`; false when it may read it. A component's
// selection says where it was set.
bool unreadReason(const UnreadRules& rules, const Entries& entries, const LibraryParamFiles& files,
                  int found, const VariableRecord& record, char* reason) {
  int selection = -1;
  char held[256];
  if (unreadByBuild(rules, found, reason, &selection, held, sizeof held)) {
    if (selection < 0) return true;
    const char* framework = rules.names->list.get()[selection].name;
    char source[NAME_BUFFER_SIZE + 32];
    sourceOf(entries, *rules.names, files, framework, source, sizeof source);
    const size_t used = std::strlen(reason);
    std::snprintf(reason + used, UNREAD_REASON_SIZE - used, "%s = %s (from %s)", framework, held,
                  source);
    return true;
  }
  UnreadGate gate{};
  return readUnreadGate(rules, record.info.description, &gate) &&
         unreadByGate(rules, record.info.name, gate, nullptr, reason);
}

// Hands the printer every variable whose value differs from `defaults`,
// then the settings whose effect it cannot show. False when memory ran out.
bool reportChanged(ChangedSink& printer, const Entries& entries, const DeclaredNames& names,
                   const LibraryParamFiles& files, const Reading& defaults) {
  VariableRecord record;
  char buffer[VALUE_TEXT_BUFFER_SIZE];
  char source[NAME_BUFFER_SIZE + 32];
  char reason[UNREAD_REASON_SIZE];
  UnreadRules rules{};
  bool rulesRead = false;
  int changed = 0;
  for (int index = 0; index < names.count; ++index) {
    if (readVariableRecord(index, &record) || namesParamFiles(record.info.name)) continue;
    const ReadVariable* fallback = findReadVariable(defaults, record.info.name);
    if (fallback == nullptr || fallback->value == nullptr) continue;
    if (readRecordValue(&record) || record.value.state != ValueState::READ) continue;
    const char* value = valueText(record, buffer);
    if (std::strcmp(value, fallback->value) == 0) continue;
    const bool sourceKnown =
        sourceOf(entries, names, files, record.info.name, source, sizeof source);
    // The rules are read with the first changed variable: a run without
    // one asks the library nothing more.
    if (!rulesRead) readUnreadRules(&rules, names, entries.family);
    rulesRead = true;
    const int found = findDeclared(names, record.info.name);
    const bool inert =
        found >= 0 && unreadReason(rules, entries, files, found, record, reason);
    // Nothing set it, and the library as configured never reads it: Open
    // MPI registers some variables of the components it leaves out over
    // storage it never writes, whose byte differs from one process to the
    // next. That is no change.
    if (!sourceKnown && inert) continue;
    printer.changedVariable({record.info.name, value, fallback->value, source,
                             inert ? reason : nullptr});
    ++changed;
  }
  const int notShown = reportNotShown(printer, entries, names, defaults);
  if (notShown < 0) return false;
  // After a refused opening the library declared only part of its
  // variables: that none of those differs says nothing of the others.
  if (changed > 0 || lastOpeningFailure() == 0) printer.changedSummary(changed, notShown);
  return true;
}

}  // namespace

Failure showChanged(ChangedSink& printer, const char* const* environment) {
  const Entries entries = entriesOf(environment, linkedLibraryFamily());
  Owned<bool> keep(static_cast<bool*>(std::calloc(static_cast<size_t>(entries.count) + 1, 1)));
  if (!keep) return noMemoryFor("the settings", entries.count);
  // The defaults come from a reading without any entry the library could
  // read as a setting, made while this process reads what it holds.
  bool settings = false;
  for (int i = 0; i < entries.count; ++i) {
    const char* entry = environment[i];
    keep.get()[i] = settingPrefixOf(entries.family, entry, entryNameLength(entry)) == nullptr;
    settings = settings || !keep.get()[i];
  }
  // A library that reads nothing but its prefixed names and no files holds
  // the defaults itself without any such name, and nothing differs from
  // them.
  const bool needReading = settings || readsParamFiles(entries.family) ||
                           !readsOnlyPrefixedNames(entries.family);
  PendingReading pending;
  if (needReading) {
    const bool noFiles = readsParamFiles(entries.family);
    startReadingWith(environment, entries.count, keep.get(),
                     noFiles ? WITHOUT_PARAM_FILES : nullptr, &pending);
  }

  // A library that dies of a setting, while it opens here or in the child
  // that ran -changed first, is not asked again: -changed cannot show
  // anything, and says so.
  ToolSession session(CrashNotice::SURVIVE);
  if (session.crashed() != 0 || session.exited() != 0) {
    Reading lost;
    if (needReading) finishReadings(&pending, 1, &lost);
    releaseReading(&lost);
    char end[64];
    if (session.crashed() != 0) {
      std::snprintf(end, sizeof end, "crashes (SIG%s)", sigabbrev_np(session.crashed()));
    } else {
      std::snprintf(end, sizeof end, "ends the process (status %d)", session.exited());
    }
    Failure crash = makeFailure(FailureKind::READING);
    std::snprintf(crash.text, sizeof crash.text,
                  "could not be made: the library %s with these settings; nevi_info -check "
                  "finds which",
                  end);
    printer.problem(crash);
    return makeFailure(FailureKind::FINDINGS);
  }
  DeclaredNames names;
  const Failure failure = readDeclaredNames(&names);
  Reading defaults;
  if (needReading) finishReadings(&pending, 1, &defaults);
  LibraryParamFiles files;
  if (!failure && !readLibraryParamFiles(names, entries.family, &files)) {
    releaseReading(&defaults);
    return noMemoryFor("the parameter files", files.files.settingCount);
  }
  if (!failure && needReading && defaults.end != ReadingEnd::ANSWERED) {
    printer.problem(readingFailure(defaults));
    releaseReading(&defaults);
    return makeFailure(FailureKind::FINDINGS);
  }
  if (!failure && needReading && !reportChanged(printer, entries, names, files, defaults)) {
    releaseReading(&defaults);
    return noMemoryFor("the settings", entries.count);
  }
  if (!failure && !needReading) printer.changedSummary(0, 0);
  releaseReading(&defaults);
  return failure;
}
