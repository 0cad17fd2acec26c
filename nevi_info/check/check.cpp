#include "nevi_info/check/check.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "nevi_info/check/probe.h"
#include "nevi_info/error/failure.h"
#include "nevi_info/memory/owned.h"
#include "nevi_info/mpit/mpit.h"
#include "nevi_info/readings/readings.h"
#include "nevi_info/settings/param_files.h"
#include "nevi_info/suggest/suggest.h"
#include "nevi_info/verdict/components.h"
#include "nevi_info/verdict/listed_words.h"
#include "nevi_info/variables/record.h"

namespace {

enum class Family { OTHER_FAMILY, MPICH_FAMILY, OPEN_MPI_FAMILY };

// How a library family names the settings of a variable in the environment.
// A setting's prefix is replaced by `variablePrefix` to give the variable's
// name. `strict` prefixes belong to the library alone: a name with one that
// reaches no variable is a typo. Other software shares the loose ones, so
// such a name is reported only when it is a near miss of a variable.
struct SettingPrefix {
  Family family;
  const char* prefix;
  const char* variablePrefix;
  bool strict;
};

const SettingPrefix SETTING_PREFIXES[] = {
    {Family::MPICH_FAMILY, "MPIR_CVAR_", "MPIR_CVAR_", true},
    {Family::MPICH_FAMILY, "MPIR_PARAM_", "MPIR_CVAR_", true},
    {Family::MPICH_FAMILY, "MPICH_", "MPIR_CVAR_", false},
    {Family::OPEN_MPI_FAMILY, "OMPI_MCA_", "", true},
};

// Names Open MPI's launcher (mpirun) exports to every process for the
// runtime's own use, which no variable declares before MPI_Init: read off
// `mpirun -n 1 env` of Open MPI 4.1. Every other name of the launcher's is a
// declared variable and is judged like a user's setting.
const char* const OPEN_MPI_LAUNCHER_NAMES[] = {
    "OMPI_MCA_ess",
    "OMPI_MCA_ess_base_jobid",
    "OMPI_MCA_ess_base_vpid",
    "OMPI_MCA_initial_wdir",
    "OMPI_MCA_pmix",
    "OMPI_MCA_orte_app_num",
    "OMPI_MCA_orte_bound_at_launch",
    "OMPI_MCA_orte_ess_node_rank",
    "OMPI_MCA_orte_ess_num_procs",
    "OMPI_MCA_orte_hnp_uri",
    "OMPI_MCA_orte_jobfam_session_dir",
    "OMPI_MCA_orte_launch",
    "OMPI_MCA_orte_local_daemon_uri",
    "OMPI_MCA_orte_num_nodes",
    "OMPI_MCA_orte_precondition_transports",
    "OMPI_MCA_orte_tmpdir_base",
    "OMPI_MCA_orte_top_session_dir",
    "OMPI_MCA_shmem_RUNTIME_QUERY_hint",
};

// Suggestions cost an edit distance against every variable; past this many
// unknown settings the rest are reported without them.
constexpr int MAX_SUGGESTED_SETTINGS = 1000;

struct Declared {
  char* name;  // owned
  int index;   // the variable's index in this process, or -1 when a reading gave it
  const char* value;  // its value in that reading, or null
};

struct Setting {
  const char* name;  // a NUL-terminated copy of the entry's name
  size_t nameLength;
  const char* value;
  int entry;  // position in the environment
  const SettingPrefix* prefix;  // null: the name is a variable's own name
  int variable;                 // position in the declared list, or -1
  SettingStatus status;
  char* held;  // the library's value as text, owned
  const char* reason;
  int conflictWith;  // position in the settings list, or -1
  Suggestions* suggestions;
  const char* defaultValue;  // from the reading without any setting, or null
  const char* libraryText;   // the library's words on a refusal, or null
  const char* reached;       // the variable another name reaches, from a reading
  bool launcher;             // set by the launcher that started this process
  const char* place;         // FILE:LINE of a parameter file's setting, or null
  bool hidden;               // a name under a shared prefix, not reported unless it proves to be a setting
};

bool startsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

Family libraryFamily() {
  char version[MPI_MAX_LIBRARY_VERSION_STRING];
  if (readLibraryVersion(version)) return Family::OTHER_FAMILY;
  const char* end = std::strchr(version, '\n');
  const size_t length = end != nullptr ? static_cast<size_t>(end - version) : std::strlen(version);
  version[length] = '\0';
  if (std::strstr(version, "Open MPI") != nullptr) return Family::OPEN_MPI_FAMILY;
  if (std::strstr(version, "MPICH") != nullptr) return Family::MPICH_FAMILY;
  return Family::OTHER_FAMILY;
}

int compareDeclared(const void* a, const void* b) {
  return std::strcmp(static_cast<const Declared*>(a)->name, static_cast<const Declared*>(b)->name);
}

Failure noMemoryFor(const char* what, long long count) {
  Failure failure = makeFailure(FailureKind::NO_MEMORY, what, count);
  failure.subject = "variables";
  return failure;
}

// Every variable's own name, sorted for lookup. On a failure `count` is how
// many names are held.
// Open MPI withdraws the variables of the components MPI_Init closed: their
// indices stay, and are invalid from then on. Only a run after MPI_Init
// passes them over.
bool isWithdrawn(const Failure& failure) {
  return failure.kind == FailureKind::CALL && failure.code == MPI_T_ERR_INVALID_INDEX;
}

Failure readDeclared(Owned<Declared>* declared, int* count, bool passWithdrawn = false) {
  int declaredCount = 0;
  *count = 0;
  if (Failure failure = countVariables(&declaredCount)) return failure;
  declaredCount = std::max(declaredCount, 0);
  declared->reset(static_cast<Declared*>(
      std::calloc(static_cast<size_t>(declaredCount) + 1, sizeof(Declared))));
  if (*declared == nullptr) return noMemoryFor("the names", declaredCount);
  VariableInfo info;
  int kept = 0;
  for (int index = 0; index < declaredCount; ++index) {
    if (Failure failure = readVariable(index, &info)) {
      if (passWithdrawn && isWithdrawn(failure)) continue;
      *count = kept;
      return failure;
    }
    char* name = strdup(info.name);
    if (name == nullptr) {
      *count = kept;
      return noMemoryFor("the names", declaredCount);
    }
    declared->get()[kept++] = {name, index, nullptr};
  }
  *count = kept;
  std::qsort(declared->get(), static_cast<size_t>(kept), sizeof(Declared), compareDeclared);
  return Failure();
}

int compareNameToDeclared(const void* name, const void* entry) {
  return std::strcmp(static_cast<const char*>(name), static_cast<const Declared*>(entry)->name);
}

int findDeclared(const Declared* declared, int count, const char* name) {
  const void* found = std::bsearch(name, declared, static_cast<size_t>(count), sizeof(Declared),
                                   compareNameToDeclared);
  return found != nullptr ? static_cast<int>(static_cast<const Declared*>(found) - declared) : -1;
}

bool isLauncherName(Family family, const char* name, size_t length) {
  if (family != Family::OPEN_MPI_FAMILY) return false;
  return std::ranges::any_of(OPEN_MPI_LAUNCHER_NAMES, [&](const char* launcherName) {
    return std::strlen(launcherName) == length && std::strncmp(launcherName, name, length) == 0;
  });
}

// The family's prefix that `name` starts with, if any.
const SettingPrefix* settingPrefix(Family family, const char* name) {
  for (const SettingPrefix& prefix : SETTING_PREFIXES) {
    if (prefix.family == family && startsWith(name, prefix.prefix)) return &prefix;
  }
  return nullptr;
}

// ---- Judging a value as the libraries parse it.

bool sameWord(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (foldCase(*a) != foldCase(*b)) return false;
  }
  return *a == *b;
}

// 1 or 0 for the boolean words both libraries take, -1 for anything else.
int booleanWord(const char* text) {
  static const char* const TRUE_WORDS[] = {"1", "true", "yes", "on", "t", "y", "enabled"};
  static const char* const FALSE_WORDS[] = {"0", "false", "no", "off", "f", "n", "disabled"};
  for (const char* word : TRUE_WORDS) {
    if (sameWord(text, word)) return 1;
  }
  for (const char* word : FALSE_WORDS) {
    if (sameWord(text, word)) return 0;
  }
  return -1;
}

// Reads the leading number of `text` in `base` as strtoll does, or as
// strtoull does for an unsigned variable (so values past LLONG_MAX, and -1
// as the largest, read as the library reads them), into the bit pattern the
// variable's value is compared by. False when there are no digits or they
// overflow.
bool readNumber(const char* text, int base, bool asUnsigned, unsigned long long* bits, char** end) {
  errno = 0;
  *bits = asUnsigned ? std::strtoull(text, end, base)
                     : static_cast<unsigned long long>(std::strtoll(text, end, base));
  return *end != text && errno == 0;
}

// Multiplies `bits` by `multiplier` when the product fits the variable's
// type: a size beyond it cannot be what the library read.
bool scaleNumber(unsigned long long* bits, long long multiplier, bool asUnsigned) {
  if (asUnsigned) {
    if (*bits > ULLONG_MAX / static_cast<unsigned long long>(multiplier)) return false;
    *bits *= static_cast<unsigned long long>(multiplier);
    return true;
  }
  const long long number = static_cast<long long>(*bits);
  if (number > LLONG_MAX / multiplier || number < LLONG_MIN / multiplier) return false;
  *bits = static_cast<unsigned long long>(number * multiplier);
  return true;
}

// The numbers a library could have read from `text`, as bit patterns:
// decimal with an optional k, m or g multiplier (Open MPI takes 64k as
// 65536), the C reading of the digits (a leading 0x or 0), and a boolean
// word as 1 or 0.
int integerReadings(const char* text, bool asUnsigned, long long readings[3]) {
  int count = 0;
  char* end = nullptr;
  unsigned long long bits = 0;
  if (readNumber(text, 10, asUnsigned, &bits, &end)) {
    long long multiplier = 1;
    switch (foldCase(*end)) {
      case 'k':
        multiplier = 1LL << 10;
        ++end;
        break;
      case 'm':
        multiplier = 1LL << 20;
        ++end;
        break;
      case 'g':
        multiplier = 1LL << 30;
        ++end;
        break;
      default:
        break;
    }
    if (*end == '\0' && scaleNumber(&bits, multiplier, asUnsigned)) {
      readings[count++] = static_cast<long long>(bits);
    }
  }
  if (readNumber(text, 0, asUnsigned, &bits, &end) && *end == '\0') {
    readings[count++] = static_cast<long long>(bits);
  }
  const int word = booleanWord(text);
  if (word >= 0) readings[count++] = word;
  return count;
}

enum class Verdict { TAKEN, NOT_TAKEN, CANNOT_TELL };

Verdict judgeInteger(const char* text, bool asUnsigned, long long held) {
  long long readings[3];
  const int count = integerReadings(text, asUnsigned, readings);
  for (int i = 0; i < count; ++i) {
    if (readings[i] == held) return Verdict::TAKEN;
  }
  return Verdict::NOT_TAKEN;
}

Verdict judgeValue(const char* text, const VariableRecord& record) {
  const VariableValue& value = record.value;
  if (value.state != ValueState::READ) return Verdict::CANNOT_TELL;
  const ElementKind kind = elementKind(record.info.datatype);
  if (kind == ElementKind::TEXT) {
    return std::strcmp(text, value.text) == 0 ? Verdict::TAKEN : Verdict::CANNOT_TELL;
  }
  if (value.count != 1) return Verdict::CANNOT_TELL;
  if (record.itemName[0] != '\0' && sameWord(text, record.itemName)) return Verdict::TAKEN;
  switch (kind) {
    case ElementKind::SIGNED:
      return judgeInteger(text, false, value.integers[0]);
    case ElementKind::UNSIGNED:
      return judgeInteger(text, true, static_cast<long long>(value.unsignedIntegers[0]));
    case ElementKind::BOOLEAN: {
      long long readings[3];
      const int count = integerReadings(text, false, readings);
      const bool held = value.booleans[0] != 0;
      for (int i = 0; i < count; ++i) {
        if ((readings[i] != 0) == held) return Verdict::TAKEN;
      }
      return Verdict::NOT_TAKEN;
    }
    case ElementKind::REAL: {
      char* end = nullptr;
      const double number = std::strtod(text, &end);
      if (end == text || *end != '\0') return Verdict::NOT_TAKEN;
      // A float holds the setting rounded to float: 0.1 is taken as 0.1f.
      const bool same = record.info.datatype == MPI_FLOAT
                            ? static_cast<float>(number) == static_cast<float>(value.reals[0])
                            : number == value.reals[0];
      return same ? Verdict::TAKEN : Verdict::NOT_TAKEN;
    }
    default:
      return Verdict::CANNOT_TELL;
  }
}

// Whether two settings of one variable ask for the same thing: the same
// text, the same word in any case, or the same number.
bool sameRequest(const char* a, const char* b) {
  if (std::strcmp(a, b) == 0 || sameWord(a, b)) return true;
  long long readingsA[3];
  long long readingsB[3];
  const int countA = integerReadings(a, false, readingsA);
  const int countB = integerReadings(b, false, readingsB);
  return countA > 0 && countB > 0 && readingsA[0] == readingsB[0];
}

// The held value's text, as -values prints it; owned by the caller.
char* heldText(const VariableRecord& record) {
  char buffer[VALUE_TEXT_BUFFER_SIZE];
  return strdup(valueText(record, buffer));
}

const char* unverifiedReason(const VariableRecord& record) {
  switch (record.value.state) {
    case ValueState::PER_OBJECT:
      return "is bound to an MPI object: its value cannot be read here";
    case ValueState::UNKNOWN_TYPE:
      return "has a datatype whose value cannot be read here";
    case ValueState::READ:
      return nullptr;
    default:
      return "could not be read";
  }
}

// Reads the variable a setting reaches and judges the setting against it.
// Whether MPICH took a word for an integer variable. MPICH refuses every
// value it cannot read, so a word it did not refuse was read: as the word
// its description lists at the position held (where the list can be read
// reliably), or as the default when the list cannot be read. A number it
// holds otherwise is no word, and is judged as a number.
bool wordTaken(const char* text, const VariableRecord& record) {
  if (record.value.state != ValueState::READ || record.value.count != 1 ||
      elementKind(record.info.datatype) != ElementKind::SIGNED) {
    return false;
  }
  // A word as MPICH's lists spell them: a letter, then letters, digits and
  // underscores.
  const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!isLetter(text[0]) || booleanWord(text) >= 0) return false;
  for (const char* c = text; *c != '\0'; ++c) {
    if (!isLetter(*c) && *c != '_' && (*c < '0' || *c > '9')) return false;
  }
  ListedWords words{};
  readListedWords(record.info.description, &words);
  const int position = listedWordPosition(record.info.description, words, text);
  return position < 0 || position == record.value.integers[0];
}

void judgeSetting(Setting* setting, int index, Family family, Printer& printer) {
  VariableRecord record;
  if (readVariableRecord(index, &record)) {
    setting->status = SettingStatus::UNVERIFIED;
    setting->reason = "could not be read";
    return;
  }
  // The check reports what it could not read but goes on: the setting
  // stays unverified rather than ending the check.
  if (Failure failure = readRecordValue(&record)) printer.problem(failure);
  setting->reason = unverifiedReason(record);
  if (setting->reason != nullptr) {
    setting->status = SettingStatus::UNVERIFIED;
    return;
  }
  setting->held = heldText(record);
  if (setting->held == nullptr) {
    setting->status = SettingStatus::UNVERIFIED;
    setting->reason = "could not be read";
    return;
  }
  Verdict verdict = judgeValue(setting->value, record);
  if (verdict != Verdict::TAKEN && family == Family::MPICH_FAMILY && wordTaken(setting->value, record)) {
    verdict = Verdict::TAKEN;
  }
  switch (verdict) {
    case Verdict::TAKEN:
      setting->status = SettingStatus::OK;
      break;
    case Verdict::NOT_TAKEN:
      setting->status = SettingStatus::IGNORED;
      break;
    case Verdict::CANNOT_TELL:
      setting->status = SettingStatus::UNVERIFIED;
      break;
  }
}

int compareSettings(const void* a, const void* b) {
  const Setting* x = static_cast<const Setting*>(a);
  const Setting* y = static_cast<const Setting*>(b);
  const int byName = std::strncmp(x->name, y->name, std::min(x->nameLength, y->nameLength));
  if (byName != 0) return byName;
  return x->nameLength < y->nameLength ? -1 : (x->nameLength > y->nameLength ? 1 : 0);
}

// Judges a setting against a value text that a reading gave, when the
// variable could not be read in this process (the library stopped before
// it): the same text, the same word, the same number or boolean.
Verdict judgeText(const char* text, const char* held) {
  if (std::strcmp(text, held) == 0 || sameWord(text, held)) return Verdict::TAKEN;
  const int heldBoolean = sameWord(held, "true") ? 1 : (sameWord(held, "false") ? 0 : -1);
  if (heldBoolean >= 0) return booleanWord(text) == heldBoolean ? Verdict::TAKEN : Verdict::NOT_TAKEN;
  long long heldNumbers[3];
  if (integerReadings(held, false, heldNumbers) == 0) return Verdict::CANNOT_TELL;
  long long readings[3];
  const int count = integerReadings(text, false, readings);
  for (int i = 0; i < count; ++i) {
    if (readings[i] == heldNumbers[0]) return Verdict::TAKEN;
  }
  return Verdict::NOT_TAKEN;
}

void judgeReadSetting(Setting* setting, const Declared& declared) {
  if (declared.value == nullptr) {
    setting->status = SettingStatus::UNVERIFIED;
    setting->reason = "could not be read";
    return;
  }
  setting->held = strdup(declared.value);
  switch (judgeText(setting->value, declared.value)) {
    case Verdict::TAKEN:
      setting->status = SettingStatus::OK;
      break;
    case Verdict::NOT_TAKEN:
      setting->status = SettingStatus::IGNORED;
      break;
    case Verdict::CANNOT_TELL:
      setting->status = SettingStatus::UNVERIFIED;
      break;
  }
}

// Readings of the library in other processes are bounded: past this many
// for one check, what is left unfound stays as the program alone judges it.
constexpr int MAX_READINGS = 64;

struct Check {
  Family family;
  const char* const* environment;
  int entries;
  Owned<Declared> declared;
  int declaredCount;
  Owned<Setting> settings;
  int settingCount;
  Owned<Suggestions> suggestions;
  int suggestionCount;
  Owned<char> names;  // the settings' names, each NUL-terminated
  int opening;        // MPI_T_init_thread's result in this process
  Owned<bool> refused;  // per environment entry: the library refuses it
  Owned<char*> refusalText;  // per environment entry, owned, or null
  Reading base;      // the reading the settings are judged by after a refusal
  Reading defaults;  // the reading without any setting
  Reading withNames;     // the reading the undeclared names are compared by
  Owned<bool> unstable;  // per variable of withNames: differs between two starts
  int readings;          // made so far
  bool readingFailed;    // a reading gave no answer: the check cannot pass
  // Open MPI's parameter files as this process's library reads them, and
  // their settings, judged after the environment's.
  ParamReading files;
  int overrideFrom;  // the first setting of the override file in `files`
  bool fileProblems;  // a line or a file that sets nothing
  Owned<Setting> fileSettings;
  int fileSettingCount;
  Owned<char*> filePlaces;  // per file setting: FILE:LINE, owned
  Owned<char*> fileTexts;   // per file setting: what overrides it or refuses it, owned
  Owned<Suggestions> fileSuggestions;
};

// The next free room for a setting's suggestions, or null when every one is
// taken. The rooms (a kibibyte each, one per environment entry up to
// MAX_SUGGESTED_SETTINGS) are made when the first is needed: most checks
// suggest nothing, and clearing them cost a check without settings several
// fresh pages. Without memory for them, no suggestion is made.
Suggestions* nextSuggestions(Check* check) {
  const int rooms = std::min(check->entries, MAX_SUGGESTED_SETTINGS);
  if (check->suggestionCount >= rooms) return nullptr;
  if (!check->suggestions) {
    check->suggestions.reset(
        static_cast<Suggestions*>(std::calloc(static_cast<size_t>(rooms) + 1, sizeof(Suggestions))));
    if (!check->suggestions) return nullptr;
  }
  return &check->suggestions.get()[check->suggestionCount];
}

void suggestFor(Check* check, Setting* setting, const char* stem) {
  Suggestions* suggestions = nextSuggestions(check);
  if (suggestions == nullptr) return;
  startSuggestions(suggestions, stem);
  const size_t skip = setting->prefix != nullptr ? std::strlen(setting->prefix->variablePrefix) : 0;
  for (int i = 0; i < check->declaredCount; ++i) {
    const char* name = check->declared.get()[i].name;
    if (skip > 0 && std::strncmp(name, setting->prefix->variablePrefix, skip) != 0) continue;
    considerName(suggestions, name + skip);
  }
  if (suggestions->count == 0) return;
  setting->suggestions = suggestions;
  ++check->suggestionCount;
}

// The variable a name reaches through the family's prefixes: its own name,
// or the prefix replaced; -1 when none.
int reachedVariable(const Check* check, const char* name, const SettingPrefix** prefix) {
  const int own = findDeclared(check->declared.get(), check->declaredCount, name);
  *prefix = settingPrefix(check->family, name);
  if (own >= 0 || *prefix == nullptr) return own;
  char target[NAME_BUFFER_SIZE];
  const int written = std::snprintf(target, sizeof target, "%s%s", (*prefix)->variablePrefix,
                                    name + std::strlen((*prefix)->prefix));
  if (written <= 0 || written >= static_cast<int>(sizeof target)) return -1;
  return findDeclared(check->declared.get(), check->declaredCount, target);
}

// Whether the environment entry in `setting` sets, or looks meant to set, a
// variable: it names one, reaches one through the family's prefix, or
// carries a prefix of the library's own (or one that is a near miss).
bool isSetting(Check* check, Setting* setting) {
  setting->variable = reachedVariable(check, setting->name, &setting->prefix);
  if (setting->variable >= 0) {
    if (findDeclared(check->declared.get(), check->declaredCount, setting->name) >= 0) {
      setting->prefix = nullptr;
    }
    return true;
  }
  if (setting->prefix == nullptr ||
      isLauncherName(check->family, setting->name, setting->nameLength)) {
    return false;
  }
  setting->status = SettingStatus::UNKNOWN;
  suggestFor(check, setting, setting->name + std::strlen(setting->prefix->prefix));
  // Other software shares the loose prefixes: such a name is reported only
  // when it is a near miss, refused, or a reading shows that it reaches a
  // variable; until then it is kept, unreported, for those readings.
  setting->hidden = !setting->prefix->strict && setting->suggestions == nullptr &&
                    !check->refused.get()[setting->entry];
  return true;
}

// The entry's name, or null when the entry has none.
size_t entryNameLength(const char* entry) {
  const char* equalsSign = std::strchr(entry, '=');
  return equalsSign != nullptr ? static_cast<size_t>(equalsSign - entry) : 0;
}

// Finds the settings among the environment's entries. Entries the library
// is known to refuse are settings whatever their names.
bool collectSettings(Check* check) {
  size_t nameBytes = 0;
  for (int i = 0; i < check->entries; ++i) nameBytes += entryNameLength(check->environment[i]) + 1;
  check->settings.reset(
      static_cast<Setting*>(std::calloc(static_cast<size_t>(check->entries) + 1, sizeof(Setting))));
  check->names.reset(static_cast<char*>(std::malloc(nameBytes + 1)));
  if (!check->settings || !check->names) return false;

  char* names = check->names.get();
  for (int i = 0; i < check->entries; ++i) {
    const char* entry = check->environment[i];
    const size_t length = entryNameLength(entry);
    if (length == 0) continue;
    std::memcpy(names, entry, length);
    names[length] = '\0';
    Setting setting{};
    setting.name = names;
    names += length + 1;
    setting.nameLength = length;
    setting.value = entry + length + 1;
    setting.entry = i;
    setting.conflictWith = -1;
    if (isSetting(check, &setting)) check->settings.get()[check->settingCount++] = setting;
  }
  return true;
}

void findConflicts(Check* check) {
  Setting* settings = check->settings.get();
  for (int i = 0; i < check->settingCount; ++i) {
    if (settings[i].variable < 0 || settings[i].status == SettingStatus::REFUSED) continue;
    for (int j = 0; j < check->settingCount; ++j) {
      if (i == j || settings[j].variable != settings[i].variable) continue;
      if (settings[j].status == SettingStatus::REFUSED || settings[j].hidden) continue;
      if (sameRequest(settings[i].value, settings[j].value)) continue;
      settings[i].status = SettingStatus::CONFLICT;
      settings[i].conflictWith = j;
      break;
    }
  }
}

void releaseDeclared(Check* check) {
  for (int i = 0; i < check->declaredCount; ++i) std::free(check->declared.get()[i].name);
  check->declared.reset();
  check->declaredCount = 0;
}

void releaseCheck(Check* check) {
  for (int i = 0; i < check->settingCount; ++i) std::free(check->settings.get()[i].held);
  for (int i = 0; i < check->entries && check->refusalText; ++i) {
    std::free(check->refusalText.get()[i]);
  }
  for (int i = 0; i < check->fileSettingCount; ++i) {
    std::free(check->fileSettings.get()[i].held);
    std::free(check->filePlaces.get()[i]);
    std::free(check->fileTexts.get()[i]);
  }
  releaseParamReading(&check->files);
  releaseDeclared(check);
  releaseReading(&check->base);
  releaseReading(&check->defaults);
  releaseReading(&check->withNames);
}

// ---- Readings of the library in other processes.

// Whether an entry's name starts with one of the family's prefixes: an
// entry the library may read.
bool hasFamilyPrefix(const Check* check, const char* entry) {
  return settingPrefix(check->family, entry) != nullptr;
}

// Starts a reading with the entries whose `keep` flag is set.
// Entries that keep Open MPI from reading its parameter files, for the
// reading of the defaults: what the files set is a setting like any other.
const char* const WITHOUT_PARAMETER_FILES[] = {
    "OMPI_MCA_mca_base_param_files=/dev/null",
    "OMPI_MCA_mca_base_override_param_file=/dev/null",
};

// Whether `name` is a variable that only the reading of the defaults sets.
bool setForDefaults(const Check* check, const char* name) {
  if (check->family != Family::OPEN_MPI_FAMILY) return false;
  return std::strcmp(name, "mca_base_param_files") == 0 || std::strcmp(name, "mca_param_files") == 0 ||
         std::strcmp(name, "mca_base_override_param_file") == 0;
}

void startWith(Check* check, const bool* keep, PendingReading* pending,
               bool withoutFiles = false) {
  const size_t extra = sizeof WITHOUT_PARAMETER_FILES / sizeof WITHOUT_PARAMETER_FILES[0];
  const char** environment = static_cast<const char**>(
      std::calloc(static_cast<size_t>(check->entries) + extra + 1, sizeof(const char*)));
  if (environment == nullptr) {
    *pending = PendingReading{};
    pending->startError = ENOMEM;
    return;
  }
  int kept = 0;
  for (int i = 0; i < check->entries; ++i) {
    if (keep[i]) environment[kept++] = check->environment[i];
  }
  if (withoutFiles && check->family == Family::OPEN_MPI_FAMILY) {
    for (const char* entry : WITHOUT_PARAMETER_FILES) environment[kept++] = entry;
  }
  ++check->readings;
  startReading(environment, pending);
  std::free(environment);
}

// A reading that gave no answer is never taken for one: the printer hears
// how it ended, and the check cannot pass.
void reportReadingFailure(Check* check, const Reading& reading, Printer* printer) {
  check->readingFailed = true;
  Failure failure = makeFailure(FailureKind::READING);
  switch (reading.end) {
    case ReadingEnd::NOT_STARTED:
      std::snprintf(failure.text, sizeof failure.text, "could not be started: %s",
                    std::strerror(reading.detail));
      break;
    case ReadingEnd::DIED:
      std::snprintf(failure.text, sizeof failure.text, "died of signal %d (%s)", reading.detail,
                    strsignal(reading.detail));
      break;
    case ReadingEnd::EXITED:
      std::snprintf(failure.text, sizeof failure.text,
                    "ended with status %d before answering", reading.detail);
      break;
    default:
      std::snprintf(failure.text, sizeof failure.text, "gave an answer that cannot be read");
      break;
  }
  printer->problem(failure);
}

// One reading with the entries whose `keep` flag is set, waited for.
bool readWith(Check* check, const bool* keep, Reading* reading, Printer* printer) {
  PendingReading pending;
  startWith(check, keep, &pending);
  finishReadings(&pending, 1, reading);
  if (reading->end == ReadingEnd::ANSWERED) return true;
  reportReadingFailure(check, *reading, printer);
  return false;
}

// Every entry kept but those the library refuses.
Owned<bool> keptWithoutRefused(const Check* check) {
  Owned<bool> keep(static_cast<bool*>(std::calloc(static_cast<size_t>(check->entries) + 1, 1)));
  if (!keep) return keep;
  for (int i = 0; i < check->entries; ++i) keep.get()[i] = !check->refused.get()[i];
  return keep;
}

// The most specific part of a library's text for a refusal: MPICH's comes
// as an error stack, "Other MPI error, error stack:\nFUNC(LINE): words",
// whose last line, without the place in its sources, says what was wrong.
const char* refusalWords(const char* text) {
  if (text == nullptr) return nullptr;
  const char* line = std::strrchr(text, '\n');
  if (line == nullptr || line[1] == '\0') return text;
  ++line;
  const char* place = std::strstr(line, "): ");
  const char* open = std::strchr(line, '(');
  if (place != nullptr && open != nullptr && open < place) {
    bool digits = place > open + 1;
    for (const char* p = open + 1; p < place; ++p) digits = digits && *p >= '0' && *p <= '9';
    if (digits) return place + 3;
  }
  return line;
}

// The entries that reach `variable` (its own name, or a prefix replaced).
int markEntriesReaching(Check* check, const char* variable, const char* text) {
  int marked = 0;
  for (int i = 0; i < check->entries; ++i) {
    const char* entry = check->environment[i];
    const size_t length = entryNameLength(entry);
    if (length == 0 || check->refused.get()[i]) continue;
    bool reaches = std::strlen(variable) == length && std::strncmp(variable, entry, length) == 0;
    for (const SettingPrefix& prefix : SETTING_PREFIXES) {
      if (reaches || prefix.family != check->family || !startsWith(entry, prefix.prefix)) continue;
      const size_t variablePrefix = std::strlen(prefix.variablePrefix);
      const size_t stem = length - std::strlen(prefix.prefix);
      reaches = std::strncmp(variable, prefix.variablePrefix, variablePrefix) == 0 &&
                std::strlen(variable) == variablePrefix + stem &&
                std::strncmp(variable + variablePrefix, entry + std::strlen(prefix.prefix), stem) == 0;
    }
    if (!reaches) continue;
    check->refused.get()[i] = true;
    // The text lives in a reading that the next round replaces.
    const char* words = refusalWords(text);
    check->refusalText.get()[i] = words != nullptr ? strdup(words) : nullptr;
    ++marked;
  }
  return marked;
}

struct RefusalContext {
  Check* check;
  const int* candidates;  // environment entries
  Printer* printer;
};

int refusalReading(const bool* present, void* context) {
  auto* refusal = static_cast<RefusalContext*>(context);
  Check* check = refusal->check;
  Owned<bool> keep = keptWithoutRefused(check);
  if (!keep) return -1;
  int candidate = 0;
  for (int i = 0; i < check->entries; ++i) {
    if (hasFamilyPrefix(check, check->environment[i]) && !check->refused.get()[i]) {
      keep.get()[i] = present[candidate++];
    }
  }
  Reading reading;
  const bool answered = readWith(check, keep.get(), &reading, refusal->printer);
  const int refused = reading.opening != 0 ? 1 : 0;
  releaseReading(&reading);
  return answered ? refused : -1;
}

// The library refused its opening. MPICH stops at the setting it could not
// read, the last variable it declares, and says why; a reading without that
// setting shows the next one. Other libraries name none: readings with only
// some of the settings find them. Then the settings are judged by a reading
// without every refused one.
// MPICH stops at the setting it could not read, the last variable it
// declares, and says why: each round marks the entries reaching that
// variable refused and reads the library again without them, until it
// opens. False when a round finds no entry to blame, so that the settings
// must be searched instead.
bool followNamedRefusals(Check* check, const char* culprit, const char* text,
                         Printer* printer) {
  for (int round = 0; round <= check->entries && check->readings < MAX_READINGS; ++round) {
    if (markEntriesReaching(check, culprit, text) == 0) return false;
    Owned<bool> keep = keptWithoutRefused(check);
    releaseReading(&check->base);
    if (!keep || !readWith(check, keep.get(), &check->base, printer)) return true;
    if (check->base.opening == 0 || check->base.count == 0) return true;
    culprit = check->base.variables[check->base.count - 1].name;
    text = check->base.reason;
  }
  return true;
}

// The entries a search for refused settings may blame: the family's
// settings not blamed yet.
bool isRefusalCandidate(const Check* check, int entry) {
  return hasFamilyPrefix(check, check->environment[entry]) && !check->refused.get()[entry];
}

// Other libraries name no setting: readings with halves of the settings
// find each refused one.
void searchRefusals(Check* check, Printer* printer) {
  int candidates = 0;
  for (int i = 0; i < check->entries; ++i) candidates += isRefusalCandidate(check, i) ? 1 : 0;
  Owned<bool> found(static_cast<bool*>(std::calloc(static_cast<size_t>(candidates) + 1, 1)));
  if (!found) return;
  RefusalContext context{check, nullptr, printer};
  if (findRefusedSettings(candidates, refusalReading, &context, found.get(),
                          MAX_READINGS - check->readings) < 0) {
    return;
  }
  int candidate = 0;
  for (int i = 0; i < check->entries; ++i) {
    if (!isRefusalCandidate(check, i)) continue;
    if (found.get()[candidate++]) check->refused.get()[i] = true;
  }
}

// The library refused its opening: finds the settings it refuses, then
// reads it without them, the reading every other setting is judged by.
void findRefusals(Check* check, const char* lastDeclared, Printer* printer) {
  // The library's text for this process's own refusal, where it may be
  // asked for one; what is kept of it is copied.
  const Failure refusal = callFailure("MPI_T_init_thread", check->opening);
  const char* text = refusal.text[0] != '\0' ? refusal.text : nullptr;
  const bool named = check->family == Family::MPICH_FAMILY && lastDeclared != nullptr &&
                     followNamedRefusals(check, lastDeclared, text, printer);
  if (named) return;
  searchRefusals(check, printer);
  Owned<bool> keep = keptWithoutRefused(check);
  releaseReading(&check->base);
  if (keep) readWith(check, keep.get(), &check->base, printer);
}

// The declared variables as a reading lists them, with their values.
bool declareFromReading(Check* check, const Reading& reading) {
  releaseDeclared(check);
  check->declared.reset(
      static_cast<Declared*>(std::calloc(static_cast<size_t>(reading.count) + 1, sizeof(Declared))));
  if (!check->declared) return false;
  for (int i = 0; i < reading.count; ++i) {
    char* name = strdup(reading.variables[i].name);
    if (name == nullptr) return false;
    check->declared.get()[check->declaredCount++] = {name, -1, reading.variables[i].value};
  }
  std::qsort(check->declared.get(), static_cast<size_t>(check->declaredCount), sizeof(Declared),
             compareDeclared);
  return true;
}

// Which variables differ between two readings, by name, over `from`'s.
// Variables marked in `unstable` (null: none) are never marked changed.
void markChanged(const Reading& from, const Reading& other, bool* changed,
                 const bool* unstable) {
  for (int i = 0; i < from.count; ++i) {
    const ReadVariable& variable = from.variables[i];
    const ReadVariable* same = i < other.count && std::strcmp(other.variables[i].name, variable.name) == 0
                                   ? &other.variables[i]
                                   : findReadVariable(other, variable.name);
    const bool equal = same != nullptr &&
                       (same->value == nullptr ? variable.value == nullptr
                                               : variable.value != nullptr &&
                                                     std::strcmp(same->value, variable.value) == 0);
    changed[i] = !equal && (unstable == nullptr || !unstable[i]);
  }
}

struct NameContext {
  Check* check;
  const int* candidates;  // the undeclared names' settings
  Printer* printer;
};

int changeReading(const bool* absent, bool* changed, void* context) {
  auto* names = static_cast<NameContext*>(context);
  Check* check = names->check;
  Owned<bool> keep = keptWithoutRefused(check);
  if (!keep) return -1;
  int candidate = 0;
  for (int i = 0; i < check->settingCount; ++i) {
    if (names->candidates[i] < 0) continue;
    if (absent[candidate++]) keep.get()[check->settings.get()[i].entry] = false;
  }
  Reading reading;
  if (!readWith(check, keep.get(), &reading, names->printer)) return -1;
  markChanged(check->withNames, reading, changed, check->unstable.get());
  releaseReading(&reading);
  return 0;
}

// Ties each undeclared name to the variable it changes, halving the names
// absent from readings; a name that reaches one is ok, naming it.
void tieNames(Check* check, const int* candidates, int count, const Reading& without,
              Printer* printer) {
  Owned<bool> changed(static_cast<bool*>(
      std::calloc(static_cast<size_t>(check->withNames.count) + 1, 1)));
  Owned<int> reaches(static_cast<int*>(std::calloc(static_cast<size_t>(count) + 1, sizeof(int))));
  if (!changed || !reaches) return;
  markChanged(check->withNames, without, changed.get(), check->unstable.get());
  NameContext context{check, candidates, printer};
  if (attributeChanges(count, check->withNames.count, changed.get(), changeReading, &context,
                       reaches.get(), MAX_READINGS - check->readings) < 0) {
    return;
  }
  Setting* settings = check->settings.get();
  for (int i = 0; i < check->settingCount; ++i) {
    const int candidate = candidates[i];
    if (candidate < 0 || reaches.get()[candidate] < 0) continue;
    const ReadVariable& variable = check->withNames.variables[reaches.get()[candidate]];
    settings[i].status = SettingStatus::OK;
    settings[i].hidden = false;
    settings[i].reached = variable.name;
    settings[i].suggestions = nullptr;
    if (variable.value != nullptr) settings[i].held = strdup(variable.value);
  }
}

// This process's own values in a reading's form: its library read the
// same environment as a reading with every entry kept. False when they
// could not be taken.
bool readOwnValues(int opening, Reading* reading) {
  char* data = nullptr;
  size_t size = 0;
  std::FILE* stream = open_memstream(&data, &size);
  if (stream == nullptr) return false;
  const int written = writeReadingAnswer(stream, opening);
  if (std::fclose(stream) != 0 || written != 0) {
    std::free(data);
    return false;
  }
  if (!decodeReading(data, size, reading)) return false;
  reading->end = ReadingEnd::ANSWERED;
  return true;
}

// Whether every one of `count` readings answered; each that did not is
// reported.
bool allAnswered(Check* check, const Reading* readings, int count, Printer* printer) {
  bool answered = true;
  for (int i = 0; i < count; ++i) {
    if (readings[i].end != ReadingEnd::ANSWERED) {
      reportReadingFailure(check, readings[i], printer);
      answered = false;
    }
  }
  return answered;
}

// When the reading without the names differs from the one with them, marks
// the variables that also differ between that one and `again`, a second
// start with every name (this process's own when null), and ties the names
// to what is left.
void tieChangingNames(Check* check, const int* candidates, int count, const Reading& without,
                      const Reading* again, Printer* printer) {
  const auto variables = static_cast<size_t>(check->withNames.count);
  check->unstable.reset(static_cast<bool*>(std::calloc(variables + 1, 1)));
  if (!check->unstable) return;
  bool* unstable = check->unstable.get();
  markChanged(check->withNames, without, unstable, nullptr);
  if (std::find(unstable, unstable + variables, true) == unstable + variables) return;
  Reading own;
  if (again == nullptr && readOwnValues(check->opening, &own)) again = &own;
  if (again != nullptr) {
    markChanged(check->withNames, *again, unstable, nullptr);
    tieNames(check, candidates, count, without, printer);
  }
  releaseReading(&own);
}

// Names under the library's prefixes that no variable declares may still
// be read by the library (other names of a variable, deprecated synonyms):
// a reading without all of them shows whether any changes something, and
// halving finds which name reaches which variable.
void findOtherNames(Check* check, Printer* printer) {
  Setting* settings = check->settings.get();
  Owned<int> candidates(static_cast<int*>(
      std::calloc(static_cast<size_t>(check->settingCount) + 1, sizeof(int))));
  Owned<bool> keepAll = keptWithoutRefused(check);
  Owned<bool> keepNone = keptWithoutRefused(check);
  if (!candidates || !keepAll || !keepNone) return;
  int count = 0;
  for (int i = 0; i < check->settingCount; ++i) {
    const bool undeclared = settings[i].variable < 0 && settings[i].status == SettingStatus::UNKNOWN;
    candidates.get()[i] = undeclared ? count++ : -1;
    if (undeclared) keepNone.get()[settings[i].entry] = false;
  }
  // Open MPI holds some values that differ from one start of the library to
  // the next beyond what two readings can tell apart, so its names are not
  // tied to variables by readings: only MPICH's, whose values are stable.
  if (count == 0 || check->family != Family::MPICH_FAMILY) return;
  // Some variables may still differ from one start of the library to the
  // next: a second start with every name shows which, and they are never
  // taken for a name's doing. After a refusal the reading without the
  // refused settings is such a start; when this process's library opened,
  // this process is one, asked only when a name changed something.
  const bool baseOpened = check->opening != 0 && check->base.end == ReadingEnd::ANSWERED &&
                          check->base.opening == 0;
  const bool ownStart = check->opening == 0;
  const int waited = baseOpened || ownStart ? 2 : 3;
  if (check->readings + waited > MAX_READINGS) return;
  PendingReading pending[3];
  startWith(check, keepAll.get(), &pending[0]);
  startWith(check, keepNone.get(), &pending[1]);
  if (waited == 3) startWith(check, keepAll.get(), &pending[2]);
  Reading readings[3];
  finishReadings(pending, waited, readings);
  check->withNames = readings[0];
  if (allAnswered(check, readings, waited, printer)) {
    const Reading* again = baseOpened ? &check->base : waited == 3 ? &readings[2] : nullptr;
    tieChangingNames(check, candidates.get(), count, readings[1], again, printer);
  }
  releaseReading(&readings[1]);
  releaseReading(&readings[2]);
}

// A reading without any setting gives each variable's default; started
// before this process opens the library, so that both run at once.
void startDefaults(Check* check, PendingReading* pending, bool* started) {
  *started = false;
  Owned<bool> keep(static_cast<bool*>(std::calloc(static_cast<size_t>(check->entries) + 1, 1)));
  if (!keep) return;
  bool any = false;
  for (int i = 0; i < check->entries; ++i) {
    const bool setting = hasFamilyPrefix(check, check->environment[i]);
    keep.get()[i] = !setting;
    any = any || setting;
  }
  if (!any) return;
  startWith(check, keep.get(), pending, true);
  *started = true;
}

// What a setting that the library did not take as written did: a variable
// whose value moved from its default took it (MPICH refuses any value it
// cannot read, so a word the program cannot map was read all the same);
// under another library a value that is neither the one asked for nor the
// default was misread.
void judgeByDefault(Check* check, Setting* setting) {
  if (setting->variable < 0 || setting->held == nullptr) return;
  const ReadVariable* read =
      findReadVariable(check->defaults, check->declared.get()[setting->variable].name);
  if (read == nullptr || read->value == nullptr) return;
  setting->defaultValue = read->value;
  const bool moved = std::strcmp(setting->held, read->value) != 0;
  const bool unjudged = setting->status == SettingStatus::IGNORED ||
                        (setting->status == SettingStatus::UNVERIFIED && setting->reason == nullptr);
  if (!moved || !unjudged) return;
  if (check->family == Family::MPICH_FAMILY) {
    setting->status = SettingStatus::OK;
  } else if (setting->status == SettingStatus::IGNORED) {
    setting->status = SettingStatus::MISREAD;
  }
}

// The settings a launcher exports to the processes it starts, and the
// entry that shows this process was started by it.
struct LauncherSetting {
  Family family;
  const char* mark;
  const char* name;
};

const LauncherSetting LAUNCHER_SETTINGS[] = {
    {Family::MPICH_FAMILY, "PMI_FD", "MPIR_CVAR_CH3_INTERFACE_HOSTNAME"},
    {Family::OPEN_MPI_FAMILY, "OMPI_COMM_WORLD_SIZE", "OMPI_MCA_mpi_oversubscribe"},
    {Family::OPEN_MPI_FAMILY, "OMPI_COMM_WORLD_SIZE", "OMPI_MCA_rmaps_base_oversubscribe"},
};

bool hasEntry(const Check* check, const char* name) {
  const size_t length = std::strlen(name);
  for (int i = 0; i < check->entries; ++i) {
    if (entryNameLength(check->environment[i]) == length &&
        std::strncmp(check->environment[i], name, length) == 0) {
      return true;
    }
  }
  return false;
}

void markLauncherSettings(Check* check) {
  for (const LauncherSetting& launcher : LAUNCHER_SETTINGS) {
    if (launcher.family != check->family || !hasEntry(check, launcher.mark)) continue;
    for (int i = 0; i < check->settingCount; ++i) {
      Setting& setting = check->settings.get()[i];
      if (std::strcmp(setting.name, launcher.name) == 0) setting.launcher = true;
    }
  }
}

// The user's settings by name, then the launcher's.
int compareForReport(const void* a, const void* b) {
  const Setting* x = static_cast<const Setting*>(a);
  const Setting* y = static_cast<const Setting*>(b);
  if (x->launcher != y->launcher) return x->launcher ? 1 : -1;
  return compareSettings(a, b);
}

void count(SettingCounts* counts, SettingStatus status) {
  ++counts->total;
  switch (status) {
    case SettingStatus::OK:
      ++counts->ok;
      break;
    case SettingStatus::IGNORED:
      ++counts->ignored;
      break;
    case SettingStatus::UNKNOWN:
      ++counts->unknown;
      break;
    case SettingStatus::CONFLICT:
      ++counts->conflict;
      break;
    case SettingStatus::UNVERIFIED:
      ++counts->unverified;
      break;
    case SettingStatus::REFUSED:
      ++counts->refused;
      break;
    case SettingStatus::MISREAD:
      ++counts->misread;
      break;
  }
}

// The last variable the library declared, by its index in this process.
const char* lastDeclaredName(const Check* check) {
  const Declared* last = nullptr;
  for (int i = 0; i < check->declaredCount; ++i) {
    const Declared& declared = check->declared.get()[i];
    if (last == nullptr || declared.index > last->index) last = &declared;
  }
  return last != nullptr ? last->name : nullptr;
}

// Hands every reported setting to the printer, then the counts; true when
// something was found (a problem, or a reading without answer).
bool reportSettings(Printer& printer, Check* check) {
  Setting* settings = check->settings.get();
  SettingCounts counts{};
  for (int i = 0; i < check->settingCount + check->fileSettingCount; ++i) {
    const Setting& s = i < check->settingCount ? settings[i]
                                               : check->fileSettings.get()[i - check->settingCount];
    if (s.hidden) continue;
    const char* variable = s.reached;
    if (variable == nullptr && s.variable >= 0) variable = check->declared.get()[s.variable].name;
    const Setting* other = s.conflictWith >= 0 ? &settings[s.conflictWith] : nullptr;
    const SettingReport report{s.status,
                               s.name,
                               s.value,
                               variable,
                               s.held,
                               s.reason,
                               other != nullptr ? other->name : nullptr,
                               other != nullptr ? other->value : nullptr,
                               s.suggestions,
                               s.prefix != nullptr ? s.prefix->prefix : "",
                               s.defaultValue,
                               s.libraryText,
                               s.reached != nullptr,
                               s.place != nullptr ? s.place
                               : s.launcher       ? "launcher"
                                                  : "environment"};
    printer.setting(report);
    count(&counts, s.status);
  }
  printer.settingsSummary(counts);
  const int problems = counts.ignored + counts.unknown + counts.conflict + counts.refused +
                       counts.misread;
  return problems > 0 || check->readingFailed || check->fileProblems;
}

// A slot for a setting's suggestions, or null when every slot is taken.
Suggestions* suggestionSlot(Check* check) {
  Suggestions* slot = nextSuggestions(check);
  if (slot != nullptr) ++check->suggestionCount;
  return slot;
}

// The words of the variable's list close to a word MPICH refused: MPICH
// takes a listed word exactly as written, and only such a word.
void suggestListedWord(Check* check, Setting* setting) {
  if (check->family != Family::MPICH_FAMILY || setting->variable < 0) return;
  // After a refusal the names come from a reading; this process declares
  // the variables read before the refused one, and that one last.
  const Declared& declared = check->declared.get()[setting->variable];
  int index = declared.index;
  int count = 0;
  if (index < 0 && !countVariables(&count)) {
    VariableInfo info;
    for (int i = count - 1; i >= 0 && index < 0; --i) {
      if (!readVariable(i, &info) && std::strcmp(info.name, declared.name) == 0) index = i;
    }
  }
  VariableRecord record;
  if (index < 0 || readVariableRecord(index, &record)) return;
  ListedWords words{};
  readListedWords(record.info.description, &words);
  if (words.count == 0) return;
  Suggestions* slot = suggestionSlot(check);
  if (slot == nullptr) return;
  startSuggestions(slot, setting->value);
  suggestListedWords(slot, record.info.description, words);
  if (slot->count > 0) setting->suggestions = slot;
}

// Open MPI's tool interface takes any text for a framework's selection
// (btl, pml, ...), but MPI_Init fails when an included name is no component
// of the framework, or a '^' stands anywhere but first. Before MPI_Init the
// library declares every component it has, whatever the selection, each
// with its FRAMEWORK_COMPONENT_major_version variable.
void judgeComponents(Check* check, Setting* setting, int index, char** text, Suggestions* slot) {
  VariableRecord record;
  if (readVariableRecord(index, &record) ||
      !isFrameworkVariable(record.info.name, record.info.description)) {
    return;
  }
  Components components{};
  for (int i = 0; i < check->declaredCount; ++i) {
    considerComponentVariable(&components, record.info.name, check->declared.get()[i].name);
  }
  ComponentListVerdict verdict{};
  judgeComponentList(setting->value, components, &verdict);
  char words[NAME_BUFFER_SIZE + 96];
  if (verdict.status == ComponentListStatus::UNKNOWN_COMPONENT) {
    std::snprintf(words, sizeof words, "the %s framework has no component %.*s", record.info.name,
                  static_cast<int>(std::min<size_t>(verdict.itemLength, NAME_BUFFER_SIZE)),
                  verdict.item);
  } else if (verdict.status == ComponentListStatus::MISPLACED_NEGATION) {
    std::snprintf(words, sizeof words, "a '^' may only begin the list");
  } else {
    // Without the framework's components nobody can tell whether MPI_Init
    // will find the ones named.
    if (verdict.status == ComponentListStatus::COMPONENTS_UNKNOWN &&
        setting->status == SettingStatus::OK) {
      setting->status = SettingStatus::UNVERIFIED;
      setting->reason = "names components the library declares none of";
    }
    return;
  }
  std::free(*text);
  *text = strdup(words);
  setting->status = SettingStatus::REFUSED;
  setting->libraryText = *text;
  setting->suggestions = nullptr;
  if (verdict.suggestions.count > 0 && slot != nullptr) {
    *slot = verdict.suggestions;
    setting->suggestions = slot;
  }
}

// ---- Open MPI's parameter files.

// The text this process's library holds for the variable `name`, copied
// into `out`; false when it declares no such variable here or the value
// cannot be read.
bool libraryHolds(const Check* check, const char* name, char* out, size_t size) {
  const int found = findDeclared(check->declared.get(), check->declaredCount, name);
  if (found < 0 || check->declared.get()[found].index < 0) return false;
  VariableRecord record;
  if (readVariableRecord(check->declared.get()[found].index, &record) ||
      readRecordValue(&record) || record.value.state != ValueState::READ) {
    return false;
  }
  char buffer[VALUE_TEXT_BUFFER_SIZE];
  const int written = std::snprintf(out, size, "%s", valueText(record, buffer));
  return written >= 0 && static_cast<size_t>(written) < size;
}

// Reads the files that the library's mca_base_param_files variable lists,
// as the library read them when it opened, and makes room for judging
// their settings. False when memory ran out.
bool readParameterFiles(Check* check) {
  if (check->family != Family::OPEN_MPI_FAMILY) return true;
  char list[VALUE_TEXT_BUFFER_SIZE];
  char searchPath[VALUE_TEXT_BUFFER_SIZE];
  if (!libraryHolds(check, "mca_base_param_files", list, sizeof list)) return true;
  if (!libraryHolds(check, "mca_base_param_file_path", searchPath, sizeof searchPath)) {
    searchPath[0] = '\0';
  }
  if (!readParamFiles(list, searchPath, &check->files)) return false;
  // The override file, when there is one, is read last and wins over the
  // environment and every other file.
  check->overrideFrom = check->files.settingCount;
  char override[VALUE_TEXT_BUFFER_SIZE];
  if (libraryHolds(check, "mca_base_override_param_file", override, sizeof override) &&
      override[0] != '\0' && !readParamFile(override, &check->files)) {
    return false;
  }
  const auto count = static_cast<size_t>(check->files.settingCount);
  check->fileSettings.reset(static_cast<Setting*>(std::calloc(count + 1, sizeof(Setting))));
  check->filePlaces.reset(static_cast<char**>(std::calloc(count + 1, sizeof(char*))));
  check->fileTexts.reset(static_cast<char**>(std::calloc(count + 1, sizeof(char*))));
  check->fileSuggestions.reset(
      static_cast<Suggestions*>(std::calloc(count + 1, sizeof(Suggestions))));
  return check->fileSettings && check->filePlaces && check->fileTexts && check->fileSuggestions;
}

// What overrides the file setting `i`: the environment's setting of the
// same variable, a later line of the same file, or a line of a file listed
// before its own, written into `by`; false when nothing does.
bool overriddenBy(const Check* check, int i, char* by, size_t size) {
  const Setting& setting = check->fileSettings.get()[i];
  const FileSetting& own = check->files.settings[i];
  const bool inOverride = i >= check->overrideFrom;
  // A line of the override file wins over everything but a later line of
  // that file.
  for (int j = check->files.settingCount - 1; j >= check->overrideFrom && j > i; --j) {
    const FileSetting& other = check->files.settings[j];
    if (std::strcmp(other.name, own.name) != 0) continue;
    std::snprintf(by, size, "is overridden at %s:%d", other.file, other.line);
    return true;
  }
  if (inOverride) return false;
  for (int k = 0; k < check->settingCount; ++k) {
    const Setting& entry = check->settings.get()[k];
    if (entry.hidden || entry.variable != setting.variable) continue;
    std::snprintf(by, size, "is overridden by %s", entry.name);
    return true;
  }
  for (int j = 0; j < check->overrideFrom; ++j) {
    const FileSetting& other = check->files.settings[j];
    if (j == i || std::strcmp(other.name, own.name) != 0) continue;
    const bool sameFile = std::strcmp(other.file, own.file) == 0;
    if (sameFile ? j < i : j > i) continue;
    std::snprintf(by, size, "is overridden at %s:%d", other.file, other.line);
    return true;
  }
  return false;
}

// Judges every setting of the parameter files as the environment's are
// judged: a name no variable declares is unknown, a setting that something
// overrides is unverified, every other one is judged by what the variable
// holds.
void judgeFileSettings(Check* check, Printer& printer) {
  for (int p = 0; p < check->files.problemCount; ++p) {
    const FileProblem& problem = check->files.problems[p];
    Failure failure = makeFailure(FailureKind::PARAM_FILE, problem.file, problem.line);
    failure.subject = problem.reason;
    std::snprintf(failure.text, sizeof failure.text, "%s", problem.text);
    // The line goes to a terminal as it stands: no control byte of a file
    // reaches it.
    for (char* c = failure.text; *c != '\0'; ++c) {
      if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f) *c = '?';
    }
    printer.problem(failure);
    check->fileProblems = true;
  }
  for (int i = 0; i < check->files.settingCount; ++i) {
    const FileSetting& line = check->files.settings[i];
    Setting& setting = check->fileSettings.get()[i];
    setting = Setting{};
    ++check->fileSettingCount;
    setting.name = line.name;
    setting.nameLength = std::strlen(line.name);
    setting.value = line.value;
    setting.entry = -1;
    setting.conflictWith = -1;
    char place[NAME_BUFFER_SIZE + 32];
    std::snprintf(place, sizeof place, "%s:%d", line.file, line.line);
    check->filePlaces.get()[i] = strdup(place);
    setting.place = check->filePlaces.get()[i];
    setting.variable = findDeclared(check->declared.get(), check->declaredCount, line.name);
    Suggestions* slot = &check->fileSuggestions.get()[i];
    if (setting.variable < 0) {
      setting.status = SettingStatus::UNKNOWN;
      startSuggestions(slot, line.name);
      for (int d = 0; d < check->declaredCount; ++d) {
        considerName(slot, check->declared.get()[d].name);
      }
      if (slot->count > 0) setting.suggestions = slot;
      continue;
    }
    char by[NAME_BUFFER_SIZE + 64];
    if (overriddenBy(check, i, by, sizeof by)) {
      check->fileTexts.get()[i] = strdup(by);
      setting.status = SettingStatus::UNVERIFIED;
      setting.reason = check->fileTexts.get()[i];
      continue;
    }
    const Declared& declared = check->declared.get()[setting.variable];
    if (declared.index < 0) {
      judgeReadSetting(&setting, declared);
      continue;
    }
    judgeSetting(&setting, declared.index, check->family, printer);
    judgeComponents(check, &setting, declared.index, &check->fileTexts.get()[i], slot);
  }
}

// Whether a file's setting was not taken as written: only such a setting
// is judged against a reading without the files.
bool filesNeedDefaults(const Check* check) {
  for (int i = 0; i < check->fileSettingCount; ++i) {
    const Setting& setting = check->fileSettings.get()[i];
    if (setting.status == SettingStatus::IGNORED ||
        (setting.status == SettingStatus::UNVERIFIED && setting.reason == nullptr)) {
      return true;
    }
  }
  return false;
}

// Starts the reading of the defaults with the whole environment, which
// holds no setting, and without the parameter files.
void startWithoutFiles(Check* check, PendingReading* pending) {
  Owned<bool> keep(static_cast<bool*>(std::calloc(static_cast<size_t>(check->entries) + 1, 1)));
  if (!keep) {
    *pending = PendingReading{};
    pending->startError = ENOMEM;
    return;
  }
  for (int i = 0; i < check->entries; ++i) keep.get()[i] = true;
  startWith(check, keep.get(), pending, true);
}

// Waits for the reading of the defaults and judges every setting by it.
void judgeByDefaults(Check* check, PendingReading* pending, Printer& printer) {
  finishReadings(pending, 1, &check->defaults);
  if (check->defaults.end != ReadingEnd::ANSWERED) {
    reportReadingFailure(check, check->defaults, &printer);
    return;
  }
  for (int i = 0; i < check->settingCount; ++i) judgeByDefault(check, &check->settings.get()[i]);
  for (int i = 0; i < check->fileSettingCount; ++i) {
    judgeByDefault(check, &check->fileSettings.get()[i]);
  }
}

// Judges one setting: refused as the readings found, else against the
// value held in this process, or in the reading without the refused ones.
void judgeOne(Check* check, Setting* setting, Printer& printer) {
  if (check->refused.get()[setting->entry]) {
    setting->status = SettingStatus::REFUSED;
    setting->libraryText = check->refusalText.get()[setting->entry];
    setting->suggestions = nullptr;
    setting->hidden = false;
    suggestListedWord(check, setting);
    return;
  }
  if (setting->variable < 0 || setting->hidden) return;
  const Declared& declared = check->declared.get()[setting->variable];
  if (declared.index >= 0) {
    judgeSetting(setting, declared.index, check->family, printer);
    if (check->family == Family::OPEN_MPI_FAMILY) {
      Suggestions slot{};
      judgeComponents(check, setting, declared.index, &check->refusalText.get()[setting->entry],
                      &slot);
      if (setting->suggestions == &slot) {
        Suggestions* kept = suggestionSlot(check);
        if (kept != nullptr) *kept = slot;
        setting->suggestions = kept;
      }
    }
  } else {
    judgeReadSetting(setting, declared);
  }
}

// Everything after the library opened, in a frame of its own: the buffers
// of judging and reading again are kilobytes, and inlined into
// checkEnvironment they would lie between the caller's stack and the
// library's start-up, the deepest the stack goes, so that it touched fresh
// pages.
[[gnu::noinline]] Failure judgeEnvironment(Check* check, PendingReading* defaults,
                                           bool defaultsStarted, Printer& printer) {
  Failure failure = readDeclared(&check->declared, &check->declaredCount);
  if (!failure && check->opening != 0) {
    findRefusals(check, lastDeclaredName(check), &printer);
    if (check->base.end == ReadingEnd::ANSWERED && !declareFromReading(check, check->base)) {
      failure = noMemoryFor("the names", check->base.count);
    }
  }
  if (!failure && !collectSettings(check)) {
    failure = noMemoryFor("the settings", check->declaredCount);
  }
  if (failure) {
    if (defaultsStarted) finishReadings(defaults, 1, &check->defaults);
    return failure;
  }

  markLauncherSettings(check);
  Setting* settings = check->settings.get();
  std::qsort(settings, static_cast<size_t>(check->settingCount), sizeof(Setting), compareForReport);
  for (int i = 0; i < check->settingCount; ++i) judgeOne(check, &settings[i], printer);
  findConflicts(check);
  findOtherNames(check, &printer);
  if (!readParameterFiles(check)) {
    if (defaultsStarted) finishReadings(defaults, 1, &check->defaults);
    return noMemoryFor("the parameter files", check->files.settingCount);
  }
  judgeFileSettings(check, printer);
  if (!defaultsStarted && filesNeedDefaults(check)) {
    startWithoutFiles(check, defaults);
    defaultsStarted = true;
  }
  if (defaultsStarted) judgeByDefaults(check, defaults, printer);
  return reportSettings(printer, check) ? makeFailure(FailureKind::FINDINGS) : Failure();
}

}  // namespace

Failure checkEnvironment(Printer& printer, const char* const* environment) {
  Check check{};
  check.family = libraryFamily();
  check.environment = environment;
  while (environment[check.entries] != nullptr) ++check.entries;
  check.refused.reset(static_cast<bool*>(std::calloc(static_cast<size_t>(check.entries) + 1, 1)));
  check.refusalText.reset(
      static_cast<char**>(std::calloc(static_cast<size_t>(check.entries) + 1, sizeof(char*))));
  if (!check.refused || !check.refusalText) return noMemoryFor("the settings", check.entries);
  PendingReading defaults;
  bool defaultsStarted = false;
  startDefaults(&check, &defaults, &defaultsStarted);

  ToolSession session;
  check.opening = session.opening();
  const Failure failure = judgeEnvironment(&check, &defaults, defaultsStarted, printer);
  releaseCheck(&check);
  return failure;
}

Failure listSettings(const char* const* environment,
                     void (*each)(void* context, const char* name, std::size_t nameLength,
                                  const char* value),
                     void* context) {
  Check check{};
  check.family = libraryFamily();
  check.environment = environment;
  while (environment[check.entries] != nullptr) ++check.entries;
  Failure failure = readDeclared(&check.declared, &check.declaredCount, true);
  if (!failure && !collectSettings(&check)) {
    failure = noMemoryFor("the settings", check.declaredCount);
  }
  if (!failure) {
    Setting* settings = check.settings.get();
    std::qsort(settings, static_cast<size_t>(check.settingCount), sizeof(Setting), compareSettings);
    for (int i = 0; i < check.settingCount; ++i) {
      each(context, settings[i].name, settings[i].nameLength, settings[i].value);
    }
  }
  releaseCheck(&check);
  return failure;
}

namespace {

// Where a variable's value comes from: the first environment entry that
// reaches it (its own name, or a prefix of the family replaced), marked as
// the launcher's when the launcher set it; written into `source`.
void sourceOf(Check* check, const char* variable, char* source, size_t size) {
  // The override file's last line for the variable wins over everything.
  const FileSetting* overriding = nullptr;
  for (int i = check->overrideFrom; i < check->files.settingCount; ++i) {
    const FileSetting& line = check->files.settings[i];
    if (std::strcmp(line.name, variable) == 0) overriding = &line;
  }
  if (overriding != nullptr) {
    std::snprintf(source, size, "%s:%d", overriding->file, overriding->line);
    return;
  }
  for (int i = 0; i < check->entries; ++i) {
    const char* entry = check->environment[i];
    const size_t length = entryNameLength(entry);
    if (length == 0 || length >= NAME_BUFFER_SIZE) continue;
    char name[NAME_BUFFER_SIZE];
    std::memcpy(name, entry, length);
    name[length] = '\0';
    const SettingPrefix* prefix = nullptr;
    const int reached = reachedVariable(check, name, &prefix);
    if (reached < 0 || std::strcmp(check->declared.get()[reached].name, variable) != 0) continue;
    bool launcher = false;
    for (const LauncherSetting& set : LAUNCHER_SETTINGS) {
      launcher = launcher || (set.family == check->family && hasEntry(check, set.mark) &&
                              std::strcmp(set.name, name) == 0);
    }
    std::snprintf(source, size, launcher ? "the launcher's %s" : "%s", name);
    return;
  }
  // Then the parameter files: of the first file that sets the variable,
  // its last line.
  const FileSetting* taken = nullptr;
  for (int i = 0; i < check->overrideFrom; ++i) {
    const FileSetting& line = check->files.settings[i];
    if (taken != nullptr && std::strcmp(taken->file, line.file) != 0) break;
    if (std::strcmp(line.name, variable) == 0) taken = &line;
  }
  if (taken != nullptr) {
    std::snprintf(source, size, "%s:%d", taken->file, taken->line);
    return;
  }
  std::snprintf(source, size, "an unknown source");
}

}  // namespace

Failure showChanged(Printer& printer, const char* const* environment) {
  Check check{};
  check.family = libraryFamily();
  check.environment = environment;
  while (environment[check.entries] != nullptr) ++check.entries;
  Owned<bool> keep(static_cast<bool*>(std::calloc(static_cast<size_t>(check.entries) + 1, 1)));
  if (!keep) return noMemoryFor("the settings", check.entries);
  // The defaults come from a reading without any entry the library could
  // read as a setting, made while this process reads what it holds.
  bool settings = false;
  for (int i = 0; i < check.entries; ++i) {
    keep.get()[i] = !hasFamilyPrefix(&check, environment[i]);
    settings = settings || !keep.get()[i];
  }
  // MPICH reads nothing but its prefixed names: without any, this process
  // holds the defaults itself.
  const bool needReading = settings || check.family != Family::MPICH_FAMILY;
  PendingReading pending;
  if (needReading) startWith(&check, keep.get(), &pending, true);

  ToolSession session;
  Failure failure = readDeclared(&check.declared, &check.declaredCount);
  if (needReading) finishReadings(&pending, 1, &check.defaults);
  if (failure) {
    releaseCheck(&check);
    return failure;
  }
  if (!readParameterFiles(&check)) {
    releaseCheck(&check);
    return noMemoryFor("the parameter files", check.files.settingCount);
  }
  if (needReading && check.defaults.end != ReadingEnd::ANSWERED) {
    reportReadingFailure(&check, check.defaults, &printer);
    releaseCheck(&check);
    return makeFailure(FailureKind::FINDINGS);
  }
  VariableRecord record;
  char buffer[VALUE_TEXT_BUFFER_SIZE];
  char source[NAME_BUFFER_SIZE + 32];
  int count = 0;
  for (int index = 0; needReading && index < check.declaredCount; ++index) {
    if (readVariableRecord(index, &record) || setForDefaults(&check, record.info.name)) continue;
    const ReadVariable* fallback = findReadVariable(check.defaults, record.info.name);
    if (fallback == nullptr || fallback->value == nullptr) continue;
    if (readRecordValue(&record) || record.value.state != ValueState::READ) continue;
    const char* value = valueText(record, buffer);
    if (std::strcmp(value, fallback->value) == 0) continue;
    sourceOf(&check, record.info.name, source, sizeof source);
    printer.changedVariable({record.info.name, value, fallback->value, source});
    ++count;
  }
  printer.changedSummary(count);
  releaseCheck(&check);
  return Failure();
}
