// Settings that reach a variable the library, as built and configured,
// never reads (nevi_info/unread): MPICH's variables of a device or network
// module it was not built with, Open MPI's of a component its selection
// leaves out, and a variable whose description makes it read only under
// another variable's value that does not hold. Such a setting is inert.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nevi_info/model/unread/unread.h"
#include "state.h"

Verdicts::~Verdicts() {
  for (char* text : texts) std::free(text);
}

namespace {

// A setting whose verdict a never-read variable can replace: one that
// reached a variable and was judged by its value alone.
bool mayBeInert(const Setting& setting) {
  return !setting.hidden &&
         (setting.status == SettingStatus::OK ||
          (setting.status == SettingStatus::UNVERIFIED && setting.reason == nullptr));
}

// The variable the setting reaches, as this process declares it, or -1.
int declaredOf(const Check* check, const Setting& setting) {
  const char* name = setting.reached;
  if (name == nullptr && setting.variable >= 0) {
    name = check->library.declared.list.get()[setting.variable].name;
  }
  if (name == nullptr) return -1;
  const int found = findDeclared(check->library.declared, name);
  return found >= 0 && check->library.declared.list.get()[found].index >= 0 ? found : -1;
}

// A text of the check's own, or null when memory ran out.
const char* keptText(Check* check, const char* text, size_t length) {
  char* kept = strndup(text, length);
  if (kept == nullptr || !check->verdicts.texts.push(kept)) {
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

// Where the selection in effect was set: the environment's setting of the
// framework, else the first file's line that holds (the later lines were
// overridden), else only its value.
void describeSelection(const Check* check, int framework, const char* held, char* out,
                       size_t size) {
  for (int i = 0; i < check->environment.settingCount; ++i) {
    const Setting& s = check->environment.settings.get()[i];
    if (!s.hidden && declaredOf(check, s) == framework && s.status != SettingStatus::REFUSED) {
      std::snprintf(out, size, "%s=%s", s.name, s.value);
      return;
    }
  }
  const char* name = check->library.declared.list.get()[framework].name;
  for (int i = 0; i < check->lines.settingCount; ++i) {
    const Setting& s = check->lines.settings.get()[i];
    if (declaredOf(check, s) == framework && s.status == SettingStatus::OK) {
      std::snprintf(out, size, "%s = %s (%s)", name, s.value, s.place);
      return;
    }
  }
  std::snprintf(out, size, "%s = %s", name, held);
}

// The text of the environment's setting the library took for variable
// `found`, or null.
const char* askedOf(const Check* check, int found) {
  for (int i = 0; i < check->environment.settingCount; ++i) {
    const Setting& s = check->environment.settings.get()[i];
    if (!s.hidden && s.status == SettingStatus::OK && declaredOf(check, s) == found) return s.value;
  }
  return nullptr;
}

void judgeInert(Check* check, const UnreadRules& rules, Setting* setting, int found) {
  char reason[UNREAD_REASON_SIZE];
  int selection = -1;
  char held[256];
  if (unreadByBuild(rules, found, reason, &selection, held, sizeof held)) {
    if (selection >= 0) {
      const size_t used = std::strlen(reason);
      describeSelection(check, selection, held, reason + used, sizeof reason - used);
    }
    makeInert(check, setting, reason);
    return;
  }
  if (setting->gateVariable == nullptr) return;
  const UnreadGate gate{setting->gateVariable, std::strlen(setting->gateVariable),
                        setting->gateValue, std::strlen(setting->gateValue),
                        setting->gateMustHold};
  const char* gateName = setting->gateVariable;
  const char* asked = askedOf(check, findDeclared(check->library.declared, gateName));
  if (unreadByGate(rules, check->library.declared.list.get()[found].name, gate, asked, reason)) {
    makeInert(check, setting, reason);
  }
}

}  // namespace

void readSettingGate(Check* check, Setting* setting, const char* description) {
  UnreadRules rules{};
  rules.family = check->environment.entries.family;
  rules.names = &check->library.declared;
  UnreadGate gate{};
  if (!readUnreadGate(rules, description, &gate)) return;
  setting->gateVariable = keptText(check, gate.variable, gate.variableLength);
  setting->gateValue = keptText(check, gate.value, gate.valueLength);
  setting->gateMustHold = gate.mustHold;
  if (setting->gateValue == nullptr) setting->gateVariable = nullptr;
}

void findInert(Check* check) {
  // A library that died while opening here cannot be asked what it
  // declares and holds: the verdicts stay as they were.
  if (check->library.crashed != 0) return;
  bool any = false;
  for (int i = 0; i < check->environment.settingCount + check->lines.settingCount && !any; ++i) {
    const Setting& s = i < check->environment.settingCount
                           ? check->environment.settings.get()[i]
                           : check->lines.settings.get()[i - check->environment.settingCount];
    any = mayBeInert(s) && declaredOf(check, s) >= 0;
  }
  if (!any) return;
  UnreadRules rules{};
  readUnreadRules(&rules, check->library.declared, check->environment.entries.family);
  for (int i = 0; i < check->environment.settingCount + check->lines.settingCount; ++i) {
    Setting* setting = i < check->environment.settingCount
                           ? &check->environment.settings.get()[i]
                           : &check->lines.settings.get()[i - check->environment.settingCount];
    const int found = mayBeInert(*setting) ? declaredOf(check, *setting) : -1;
    if (found >= 0) judgeInert(check, rules, setting, found);
  }
}
