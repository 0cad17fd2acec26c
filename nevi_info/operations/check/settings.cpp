// Which environment entries the check judges, and how they stand to each
// other: near misses, the launcher's own settings, conflicts.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "environment_settings.h"
#include "library_readings.h"

EnvironmentSettings::~EnvironmentSettings() {
  for (int i = 0; i < settingCount; ++i) {
    std::free(settings.get()[i].held);
    std::free(settings.get()[i].words);
  }
  for (int i = 0; i < entries.count && refusalText; ++i) std::free(refusalText.get()[i]);
}

namespace {

// Suggestions cost an edit distance against every variable; past this many
// unknown settings the rest are reported without them.
constexpr int MAX_SUGGESTED_SETTINGS = 1000;

// The next free room for a setting's suggestions, or null when every one is
// taken. The rooms (a kibibyte each, one per environment entry up to
// MAX_SUGGESTED_SETTINGS) are made when the first is needed: most checks
// suggest nothing, and clearing them cost a check without settings several
// fresh pages. Without memory for them, no suggestion is made.
Suggestions* nextSuggestions(EnvironmentSettings* environment) {
  const int rooms = std::min(environment->entries.count, MAX_SUGGESTED_SETTINGS);
  if (environment->suggestionCount >= rooms) return nullptr;
  if (!environment->suggestions) {
    environment->suggestions.reset(static_cast<Suggestions*>(
        std::calloc(static_cast<size_t>(rooms) + 1, sizeof(Suggestions))));
    if (!environment->suggestions) return nullptr;
  }
  return &environment->suggestions.get()[environment->suggestionCount];
}

void suggestFor(EnvironmentSettings* environment, const DeclaredNames& declared, Setting* setting,
                const char* stem) {
  Suggestions* suggestions = nextSuggestions(environment);
  if (suggestions == nullptr) return;
  startSuggestions(suggestions, stem);
  const size_t skip = setting->prefix != nullptr ? std::strlen(setting->prefix->variablePrefix) : 0;
  for (int i = 0; i < declared.count; ++i) {
    const char* name = declared.list.get()[i].name;
    if (skip > 0 && std::strncmp(name, setting->prefix->variablePrefix, skip) != 0) continue;
    considerName(suggestions, name + skip);
  }
  if (suggestions->count == 0) return;
  setting->suggestions = suggestions;
  ++environment->suggestionCount;
}

// A name that reaches no variable: unknown, with the close names.
void markUnknown(EnvironmentSettings* environment, const DeclaredNames& declared,
                 Setting* setting) {
  setting->status = SettingStatus::UNKNOWN;
  if (setting->meant != nullptr) {
    // A misspelt prefix whose rest is declared: that is the name meant.
    Suggestions* suggestions = nextSuggestions(environment);
    if (suggestions != nullptr) {
      startSuggestions(suggestions, setting->meant);
      suggestOnly(suggestions, setting->meant);
      setting->suggestions = suggestions;
      ++environment->suggestionCount;
    }
  } else {
    suggestFor(environment, declared, setting, setting->name + setting->stem);
  }
  // Other software shares the loose prefixes: such a name is reported only
  // when it is a near miss, refused, or a reading shows that it reaches a
  // variable; until then it is kept, unreported, for those readings.
  setting->hidden = !setting->prefix->strict && setting->suggestions == nullptr &&
                    !environment->refused.get()[setting->entry];
}

// The user's settings by name, then the launcher's.
int compareForReport(const void* a, const void* b) {
  const Setting* x = static_cast<const Setting*>(a);
  const Setting* y = static_cast<const Setting*>(b);
  if (x->launcher != y->launcher) return x->launcher ? 1 : -1;
  const int byName = std::strncmp(x->name, y->name, std::min(x->nameLength, y->nameLength));
  if (byName != 0) return byName;
  return x->nameLength < y->nameLength ? -1 : (x->nameLength > y->nameLength ? 1 : 0);
}

}  // namespace

bool collectSettings(EnvironmentSettings* environment, const LibraryReadings& library) {
  const DeclaredNames& declared = library.declared;
  if (!findSettings(declared, environment->entries, &environment->found)) return false;
  environment->settings.reset(static_cast<Setting*>(
      std::calloc(static_cast<size_t>(environment->found.count) + 1, sizeof(Setting))));
  if (!environment->settings) return false;
  for (int i = 0; i < environment->found.count; ++i) {
    const FoundSetting& found = environment->found.list.get()[i];
    Setting& setting = environment->settings.get()[environment->settingCount++];
    setting = Setting{};
    setting.name = found.name;
    setting.nameLength = found.nameLength;
    setting.value = found.value;
    setting.entry = found.entry;
    setting.prefix = found.prefix;
    setting.stem = found.stem;
    setting.variable = found.variable;
    setting.meant = found.meant;
    if (found.otherName) setting.reached = declared.list.get()[found.variable].name;
    setting.conflictWith = -1;
    setting.launcher = setByLauncher(environment->entries, found.name, found.nameLength);
    if (setting.variable < 0) markUnknown(environment, declared, &setting);
  }
  std::qsort(environment->settings.get(), static_cast<size_t>(environment->settingCount),
             sizeof(Setting), compareForReport);
  return true;
}

void findConflicts(EnvironmentSettings* environment) {
  Setting* settings = environment->settings.get();
  for (int i = 0; i < environment->settingCount; ++i) {
    if (settings[i].variable < 0 || settings[i].status == SettingStatus::REFUSED) continue;
    for (int j = 0; j < environment->settingCount; ++j) {
      if (i == j || settings[j].variable != settings[i].variable) continue;
      if (settings[j].status == SettingStatus::REFUSED || settings[j].hidden) continue;
      if (sameRequest(settings[i].value, settings[j].value)) continue;
      settings[i].status = SettingStatus::CONFLICT;
      settings[i].conflictWith = j;
      break;
    }
  }
}

Suggestions* suggestionSlot(EnvironmentSettings* environment) {
  Suggestions* slot = nextSuggestions(environment);
  if (slot != nullptr) ++environment->suggestionCount;
  return slot;
}
