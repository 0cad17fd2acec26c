#include "nevi_info/check/check.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "nevi_info/memory/owned.h"
#include "nevi_info/mpit/mpit.h"
#include "nevi_info/suggest/suggest.h"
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
  int index;
};

struct Setting {
  const char* name;  // a copy of the entry's name, held in Check::names
  size_t nameLength;
  const char* value;
  const SettingPrefix* prefix;  // null: the name is a variable's own name
  int variable;                 // position in the declared list, or -1
  SettingStatus status;
  char* held;  // the library's value as text, owned
  const char* reason;
  int conflictWith;  // position in the settings list, or -1
  Suggestions* suggestions;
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
    declared->get()[kept++] = {name, index};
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
void judgeSetting(Setting* setting, int index, Printer& printer) {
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
  switch (judgeValue(setting->value, record)) {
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

struct Check {
  Family family;
  Owned<Declared> declared;
  int declaredCount;
  Owned<Setting> settings;
  int settingCount;
  Owned<Suggestions> suggestions;
  int suggestionCount;
  Owned<char> names;  // the settings' names, each NUL-terminated
};

void suggestFor(Check* check, Setting* setting, const char* stem) {
  if (check->suggestionCount >= MAX_SUGGESTED_SETTINGS) return;
  Suggestions* suggestions = &check->suggestions.get()[check->suggestionCount];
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

// Whether the environment entry in `setting` sets, or looks meant to set, a
// variable: it names one, reaches one through the family's prefix, or
// carries a prefix of the library's own (or one that is a near miss).
bool isSetting(Check* check, Setting* setting) {
  setting->variable = findDeclared(check->declared.get(), check->declaredCount, setting->name);
  if (setting->variable >= 0) return true;
  setting->prefix = settingPrefix(check->family, setting->name);
  if (setting->prefix == nullptr ||
      isLauncherName(check->family, setting->name, setting->nameLength)) {
    return false;
  }
  const char* stem = setting->name + std::strlen(setting->prefix->prefix);
  char target[NAME_BUFFER_SIZE];
  const int written =
      std::snprintf(target, sizeof target, "%s%s", setting->prefix->variablePrefix, stem);
  if (written > 0 && written < static_cast<int>(sizeof target)) {
    setting->variable = findDeclared(check->declared.get(), check->declaredCount, target);
  }
  if (setting->variable >= 0) return true;
  setting->status = SettingStatus::UNKNOWN;
  suggestFor(check, setting, stem);
  return setting->prefix->strict || setting->suggestions != nullptr;
}

// Finds the settings among the environment's entries.
bool collectSettings(Check* check, const char* const* environment) {
  int entries = 0;
  size_t nameBytes = 0;
  for (const char* const* entry = environment; *entry != nullptr; ++entry) {
    ++entries;
    const char* equalsSign = std::strchr(*entry, '=');
    nameBytes += (equalsSign != nullptr ? static_cast<size_t>(equalsSign - *entry) : 0) + 1;
  }
  check->settings.reset(
      static_cast<Setting*>(std::calloc(static_cast<size_t>(entries) + 1, sizeof(Setting))));
  check->suggestions.reset(static_cast<Suggestions*>(
      std::calloc(std::min(entries, MAX_SUGGESTED_SETTINGS) + 1, sizeof(Suggestions))));
  check->names.reset(static_cast<char*>(std::malloc(nameBytes + 1)));
  if (!check->settings || !check->suggestions || !check->names) return false;

  char* names = check->names.get();
  for (const char* const* entry = environment; *entry != nullptr; ++entry) {
    const char* equalsSign = std::strchr(*entry, '=');
    if (equalsSign == nullptr || equalsSign == *entry) continue;
    const size_t length = static_cast<size_t>(equalsSign - *entry);
    std::memcpy(names, *entry, length);
    names[length] = '\0';
    const char* name = names;
    names += length + 1;

    Setting setting{};
    setting.name = name;
    setting.nameLength = length;
    setting.value = equalsSign + 1;
    setting.conflictWith = -1;
    if (isSetting(check, &setting)) check->settings.get()[check->settingCount++] = setting;
  }
  return true;
}

void findConflicts(Check* check) {
  Setting* settings = check->settings.get();
  for (int i = 0; i < check->settingCount; ++i) {
    if (settings[i].variable < 0) continue;
    for (int j = 0; j < check->settingCount; ++j) {
      if (i == j || settings[j].variable != settings[i].variable) continue;
      if (sameRequest(settings[i].value, settings[j].value)) continue;
      settings[i].status = SettingStatus::CONFLICT;
      settings[i].conflictWith = j;
      break;
    }
  }
}

void releaseCheck(Check* check) {
  for (int i = 0; i < check->settingCount; ++i) std::free(check->settings.get()[i].held);
  for (int i = 0; i < check->declaredCount; ++i) {
    std::free(check->declared.get()[i].name);
  }
}

}  // namespace

Failure checkEnvironment(Printer& printer, const char* const* environment) {
  Check check{};
  check.family = libraryFamily();
  ToolSession session;
  Failure failure = readDeclared(&check.declared, &check.declaredCount);
  if (!failure && !collectSettings(&check, environment)) {
    failure = noMemoryFor("the settings", check.declaredCount);
  }
  if (failure) {
    releaseCheck(&check);
    return failure;
  }

  Setting* settings = check.settings.get();
  std::qsort(settings, static_cast<size_t>(check.settingCount), sizeof(Setting), compareSettings);
  for (int i = 0; i < check.settingCount; ++i) {
    if (settings[i].variable >= 0) {
      judgeSetting(&settings[i], check.declared.get()[settings[i].variable].index, printer);
    }
  }
  findConflicts(&check);

  SettingCounts counts{};
  for (int i = 0; i < check.settingCount; ++i) {
    const Setting& s = settings[i];
    const char* variable = s.variable >= 0 ? check.declared.get()[s.variable].name : nullptr;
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
                               s.prefix != nullptr ? s.prefix->prefix : ""};
    printer.setting(report);
    ++counts.total;
    switch (s.status) {
      case SettingStatus::OK:
        ++counts.ok;
        break;
      case SettingStatus::IGNORED:
        ++counts.ignored;
        break;
      case SettingStatus::UNKNOWN:
        ++counts.unknown;
        break;
      case SettingStatus::CONFLICT:
        ++counts.conflict;
        break;
      case SettingStatus::UNVERIFIED:
        ++counts.unverified;
        break;
    }
  }
  printer.settingsSummary(counts);
  releaseCheck(&check);
  const bool found = (counts.ignored + counts.unknown + counts.conflict) > 0;
  return found ? makeFailure(FailureKind::FINDINGS) : Failure();
}

Failure listSettings(const char* const* environment,
                     void (*each)(void* context, const char* name, std::size_t nameLength,
                                  const char* value),
                     void* context) {
  Check check{};
  check.family = libraryFamily();
  Failure failure = readDeclared(&check.declared, &check.declaredCount, true);
  if (!failure && !collectSettings(&check, environment)) {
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
