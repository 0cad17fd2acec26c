// Settings that reach a variable the library, as built and configured,
// never reads (nevi_info/unread): MPICH's variables of a device or network
// module it was not built with, Open MPI's of a component its selection
// leaves out, and a variable whose description makes it read only under
// another variable's value that does not hold. Such a setting is inert.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nevi_info/model/unread/unread.h"
#include "environment_settings.h"
#include "file_settings.h"
#include "library_readings.h"
#include "verdicts.h"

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
int declaredOf(const DeclaredNames& declared, const Setting& setting) {
  const char* name = setting.reached;
  if (name == nullptr && setting.variable >= 0) name = declared.list.get()[setting.variable].name;
  if (name == nullptr) return -1;
  const int found = findDeclared(declared, name);
  return found >= 0 && declared.list.get()[found].index >= 0 ? found : -1;
}

// A text kept with the verdicts, or null when memory ran out.
const char* keptText(Verdicts* verdicts, const char* text, size_t length) {
  char* kept = strndup(text, length);
  if (kept == nullptr || !verdicts->texts.push(kept)) {
    std::free(kept);
    return nullptr;
  }
  return kept;
}

void makeInert(Verdicts* verdicts, Setting* setting, const char* reason) {
  const char* kept = keptText(verdicts, reason, std::strlen(reason));
  if (kept == nullptr) return;
  setting->status = SettingStatus::INERT;
  setting->reason = kept;
  setting->suggestions = nullptr;
}

// Where the selection in effect was set: the environment's setting of the
// framework, else the first file's line that holds (the later lines were
// overridden), else only its value.
void describeSelection(const EnvironmentSettings& environment, const DeclaredNames& declared,
                       const FileSettings& lines, int framework, const char* held, char* out,
                       size_t size) {
  for (int i = 0; i < environment.settingCount; ++i) {
    const Setting& s = environment.settings.get()[i];
    if (!s.hidden && declaredOf(declared, s) == framework && s.status != SettingStatus::REFUSED) {
      std::snprintf(out, size, "%s=%s", s.name, s.value);
      return;
    }
  }
  const char* name = declared.list.get()[framework].name;
  for (int i = 0; i < lines.settingCount; ++i) {
    const Setting& s = lines.settings.get()[i];
    if (declaredOf(declared, s) == framework && s.status == SettingStatus::OK) {
      std::snprintf(out, size, "%s = %s (%s)", name, s.value, s.place);
      return;
    }
  }
  std::snprintf(out, size, "%s = %s", name, held);
}

// The text of the environment's setting the library took for variable
// `found`, or null.
const char* askedOf(const EnvironmentSettings& environment, const DeclaredNames& declared,
                    int found) {
  for (int i = 0; i < environment.settingCount; ++i) {
    const Setting& s = environment.settings.get()[i];
    if (!s.hidden && s.status == SettingStatus::OK && declaredOf(declared, s) == found) {
      return s.value;
    }
  }
  return nullptr;
}

// Judges `setting`, of the environment or the files, which reaches the
// variable `found`; the other settings tell how the selection in effect
// was set, and the reason is kept in `verdicts`.
void judgeInert(const EnvironmentSettings& environment, const DeclaredNames& declared,
                const FileSettings& lines, Verdicts* verdicts, const UnreadRules& rules,
                Setting* setting, int found) {
  char reason[UNREAD_REASON_SIZE];
  int selection = -1;
  char held[256];
  if (unreadByBuild(rules, found, reason, &selection, held, sizeof held)) {
    if (selection >= 0) {
      const size_t used = std::strlen(reason);
      describeSelection(environment, declared, lines, selection, held, reason + used,
                        sizeof reason - used);
    }
    makeInert(verdicts, setting, reason);
    return;
  }
  if (setting->gateVariable == nullptr) return;
  const UnreadGate gate{setting->gateVariable, std::strlen(setting->gateVariable),
                        setting->gateValue, std::strlen(setting->gateValue),
                        setting->gateMustHold};
  const char* gateName = setting->gateVariable;
  const char* asked = askedOf(environment, declared, findDeclared(declared, gateName));
  if (unreadByGate(rules, declared.list.get()[found].name, gate, asked, reason)) {
    makeInert(verdicts, setting, reason);
  }
}

}  // namespace

void readSettingGate(LibraryFamily family, const LibraryReadings& library, Verdicts* verdicts,
                     Setting* setting, const char* description) {
  UnreadRules rules{};
  rules.family = family;
  rules.names = &library.declared;
  UnreadGate gate{};
  if (!readUnreadGate(rules, description, &gate)) return;
  setting->gateVariable = keptText(verdicts, gate.variable, gate.variableLength);
  setting->gateValue = keptText(verdicts, gate.value, gate.valueLength);
  setting->gateMustHold = gate.mustHold;
  if (setting->gateValue == nullptr) setting->gateVariable = nullptr;
}

void findInert(EnvironmentSettings* environment, const LibraryReadings& library,
               FileSettings* lines, Verdicts* verdicts) {
  // A library that died while opening here cannot be asked what it
  // declares and holds: the verdicts stay as they were.
  if (library.crashed != 0) return;
  const DeclaredNames& declared = library.declared;
  const int settingCount = environment->settingCount;
  bool any = false;
  for (int i = 0; i < settingCount + lines->settingCount && !any; ++i) {
    const Setting& s =
        i < settingCount ? environment->settings.get()[i] : lines->settings.get()[i - settingCount];
    any = mayBeInert(s) && declaredOf(declared, s) >= 0;
  }
  if (!any) return;
  UnreadRules rules{};
  readUnreadRules(&rules, declared, environment->entries.family);
  for (int i = 0; i < settingCount + lines->settingCount; ++i) {
    Setting* setting = i < settingCount ? &environment->settings.get()[i]
                                        : &lines->settings.get()[i - settingCount];
    const int found = mayBeInert(*setting) ? declaredOf(declared, *setting) : -1;
    if (found >= 0) judgeInert(*environment, declared, *lines, verdicts, rules, setting, found);
  }
}
