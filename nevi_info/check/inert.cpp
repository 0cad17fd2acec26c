// Settings that reach a variable the library, as built and configured,
// never reads: MPICH's variables of a device or network module it was not
// built with, Open MPI's of a component its selection leaves out, and a
// variable whose description makes it read only under another variable's
// value that does not hold. The facts of each family are in
// nevi_info/verdict; here they meet what this process's library declares
// and holds.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nevi_info/mpit/mpit.h"
#include "nevi_info/variables/record.h"
#include "nevi_info/verdict/gates.h"
#include "nevi_info/verdict/inert.h"
#include "nevi_info/verdict/listed_words.h"
#include "state.h"

namespace {

// A setting whose verdict a never-read variable can replace: one that
// reached a variable and was judged by its value alone.
bool mayBeInert(const Setting& setting) {
  return !setting.hidden && (setting.status == SettingStatus::OK ||
                             (setting.status == SettingStatus::UNVERIFIED && setting.reason == nullptr));
}

// The variable the setting reaches, as this process declares it, or -1.
int declaredOf(const Check* check, const Setting& setting) {
  const char* name = setting.reached;
  if (name == nullptr && setting.variable >= 0) {
    name = check->declared.list.get()[setting.variable].name;
  }
  if (name == nullptr) return -1;
  const int found = findDeclared(check->declared, name);
  return found >= 0 && check->declared.list.get()[found].index >= 0 ? found : -1;
}

// A text of the check's own, or null when memory ran out.
const char* keptText(Check* check, const char* text, size_t length) {
  char* kept = strndup(text, length);
  if (kept == nullptr || !check->texts.push(kept)) {
    std::free(kept);
    return nullptr;
  }
  return kept;
}

void makeInert(Check* check, Setting* setting, const char* reason) {
  const char* kept = keptText(check, reason, std::strlen(reason));
  if (kept == nullptr) return;
  setting->status = SettingStatus::INERT;
  setting->reason = kept;
  setting->suggestions = nullptr;
}

// Calls `judge` with every setting of the environment and the files that
// may be inert, and the declared variable it reaches.
template <typename Judge>
void eachSetting(Check* check, Judge judge) {
  for (int i = 0; i < check->settingCount + check->fileSettingCount; ++i) {
    Setting* setting = i < check->settingCount ? &check->settings.get()[i]
                                               : &check->fileSettings.get()[i - check->settingCount];
    const int variable = mayBeInert(*setting) ? declaredOf(check, *setting) : -1;
    if (variable >= 0) judge(setting, check->declared.list.get()[variable]);
  }
}

// ---- MPICH: the device and network modules not built

void findUnbuiltModules(Check* check) {
  const char* version = linkedLibraryVersion();
  char device[64];
  if (version == nullptr || !deviceOfVersion(version, device, sizeof device)) return;
  int count = 0;
  const DeviceCategory* categories = deviceCategories(&count);
  for (int c = 0; c < count; ++c) {
    int index = 0;
    CategoryInfo info;
    if (moduleBuilt(device, categories[c].module) || findCategory(categories[c].category, &index) ||
        readCategory(index, &info) || info.numCvars <= 0) {
      continue;
    }
    Owned<int> members(static_cast<int*>(std::calloc(static_cast<size_t>(info.numCvars), sizeof(int))));
    if (!members || readCategoryVariables(index, info.numCvars, members.get())) continue;
    char reason[160];
    std::snprintf(reason, sizeof reason, "the library is built with %s; %s's variables are not read",
                  device, categories[c].category);
    eachSetting(check, [&](Setting* setting, const Declared& declared) {
      if (readOutsideDevices(declared.name)) return;
      for (int m = 0; m < info.numCvars; ++m) {
        if (members.get()[m] == declared.index) makeInert(check, setting, reason);
      }
    });
  }
}

// ---- Open MPI: components a selection leaves out

bool isFramework(const char* name, size_t length, void* context) {
  const auto* check = static_cast<const Check*>(context);
  char wanted[NAME_BUFFER_SIZE];
  if (length >= sizeof wanted) return false;
  std::memcpy(wanted, name, length);
  wanted[length] = '\0';
  // A framework's selection is the variable of the framework's own name;
  // its components show in their version variables.
  const int found = findDeclared(check->declared, wanted);
  return found >= 0 && check->declared.list.get()[found].index >= 0;
}

bool isComponent(const char* name, size_t length, void* context) {
  const auto* check = static_cast<const Check*>(context);
  char wanted[NAME_BUFFER_SIZE];
  const int written = std::snprintf(wanted, sizeof wanted, "%.*s_major_version",
                                    static_cast<int>(length), name);
  return written > 0 && static_cast<size_t>(written) < sizeof wanted &&
         findDeclared(check->declared, wanted) >= 0;
}

// Where the selection in effect was set: the environment's setting of the
// framework, else the first file's line that holds (the later lines were
// overridden), else only its value.
void describeSelection(const Check* check, int framework, const char* held, char* out,
                       size_t size) {
  for (int i = 0; i < check->settingCount; ++i) {
    const Setting& s = check->settings.get()[i];
    if (!s.hidden && declaredOf(check, s) == framework && s.status != SettingStatus::REFUSED) {
      std::snprintf(out, size, "%s=%s", s.name, s.value);
      return;
    }
  }
  const char* name = check->declared.list.get()[framework].name;
  for (int i = 0; i < check->fileSettingCount; ++i) {
    const Setting& s = check->fileSettings.get()[i];
    if (declaredOf(check, s) == framework && s.status == SettingStatus::OK) {
      std::snprintf(out, size, "%s = %s (%s)", name, s.value, s.place);
      return;
    }
  }
  std::snprintf(out, size, "%s = %s", name, held);
}

// What variable `found` holds in this process, as text; false when it
// cannot be read.
bool heldText(const Check* check, int found, VariableRecord* record, char* buffer,
              const char** text) {
  if (readVariableRecord(check->declared.list.get()[found].index, record) ||
      readRecordValue(record) || record->value.state != ValueState::READ) {
    return false;
  }
  *text = valueText(*record, buffer);
  return true;
}

void findLeftOutComponents(Check* check) {
  eachSetting(check, [&](Setting* setting, const Declared& declared) {
    ComponentOf where{};
    if (!componentOfVariable(declared.name, isFramework, isComponent, check, &where)) return;
    char framework[NAME_BUFFER_SIZE];
    std::snprintf(framework, sizeof framework, "%.*s", static_cast<int>(where.frameworkLength),
                  declared.name);
    const int selection = findDeclared(check->declared, framework);
    VariableRecord record;
    char buffer[VALUE_TEXT_BUFFER_SIZE];
    const char* held = nullptr;
    if (selection < 0 || !heldText(check, selection, &record, buffer, &held) ||
        !selectionLeavesOut(held, declared.name + where.componentStart, where.componentLength)) {
      return;
    }
    char source[VALUE_TEXT_BUFFER_SIZE + 64];
    describeSelection(check, selection, held, source, sizeof source);
    char reason[sizeof source + NAME_BUFFER_SIZE + 32];
    std::snprintf(reason, sizeof reason, "%s %.*s is left out by %s", framework,
                  static_cast<int>(where.componentLength), declared.name + where.componentStart,
                  source);
    makeInert(check, setting, reason);
  });
}

// ---- Conditions in a variable's description

bool isDeclaredName(const char* name, size_t length, void* context) {
  const auto* check = static_cast<const Check*>(context);
  char wanted[NAME_BUFFER_SIZE];
  if (length >= sizeof wanted) return false;
  std::memcpy(wanted, name, length);
  wanted[length] = '\0';
  const int found = findDeclared(check->declared, wanted);
  return found >= 0 && check->declared.list.get()[found].index >= 0;
}

// The text of the environment's setting the library took for variable
// `found`, or null.
const char* askedOf(const Check* check, int found) {
  for (int i = 0; i < check->settingCount; ++i) {
    const Setting& s = check->settings.get()[i];
    if (!s.hidden && s.status == SettingStatus::OK && declaredOf(check, s) == found) return s.value;
  }
  return nullptr;
}

void judgeGate(Check* check, Setting* setting, const Declared& declared) {
  if (setting->gateVariable == nullptr) return;
  const char* name = setting->gateVariable;
  const char* wanted = setting->gateValue;
  Gate gate{name, std::strlen(name), wanted, std::strlen(wanted), setting->gateMustHold};
  const int found = findDeclared(check->declared, name);
  VariableRecord record;
  char buffer[VALUE_TEXT_BUFFER_SIZE];
  const char* held = nullptr;
  // MPICH reports a text variable's default whatever is set: its value in
  // effect is not known here.
  if (!heldText(check, found, &record, buffer, &held) ||
      (check->entries.family == LibraryFamily::MPICH_FAMILY && record.info.datatype == MPI_CHAR)) {
    return;
  }
  ListedWords words{};
  readListedWords(record.info.description, &words);
  const int position = listedWordPosition(record.info.description, words, wanted);
  GateState state = gateState(gate, held, position);
  // A word MPICH holds as a number it cannot be matched to is still the
  // word that a setting the library took asked for.
  const char* asked = askedOf(check, found);
  if (state == GateState::CANNOT_TELL && asked != nullptr) {
    state = gateState(gate, asked, -1);
    if (state == GateState::SHUT) held = asked;
  }
  if (state != GateState::SHUT) return;
  char reason[3 * NAME_BUFFER_SIZE + VALUE_TEXT_BUFFER_SIZE];
  std::snprintf(reason, sizeof reason, "%s is %s if %s is %s; it holds %s", declared.name,
                gate.mustHold ? "read only" : "ignored", name, wanted, held);
  makeInert(check, setting, reason);
}

}  // namespace

void readSettingGate(Check* check, Setting* setting, const char* description) {
  Gate gate{};
  if (!readGate(description, isDeclaredName, check, &gate)) return;
  setting->gateVariable = keptText(check, gate.variable, gate.variableLength);
  setting->gateValue = keptText(check, gate.value, gate.valueLength);
  setting->gateMustHold = gate.mustHold;
  if (setting->gateValue == nullptr) setting->gateVariable = nullptr;
}

void findInert(Check* check) {
  // A library that died while opening here cannot be asked what it
  // declares and holds: the verdicts stay as they were.
  if (check->crashed != 0) return;
  if (check->entries.family == LibraryFamily::MPICH_FAMILY) findUnbuiltModules(check);
  if (check->entries.family == LibraryFamily::OPEN_MPI_FAMILY) findLeftOutComponents(check);
  eachSetting(check, [&](Setting* setting, const Declared& declared) {
    judgeGate(check, setting, declared);
  });
}
