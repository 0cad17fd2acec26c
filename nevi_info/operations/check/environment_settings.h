#pragma once

// The environment's settings: the phase takes the entries and the names
// the library declares, finds the entries that set, or look meant to set,
// a variable, judges them against this process's library or the reading
// after a refusal, and hands them on, ordered for the report. The refusal
// search marks the entries the library refuses here, beside them. Private
// to the check.

#include "nevi_info/base/memory/owned.h"
#include "nevi_info/base/suggest/suggest.h"
#include "nevi_info/model/declared/declared.h"
#include "setting.h"

struct Check;

struct EnvironmentSettings {
  Entries entries;
  FoundSettings found;  // what the settings' names live in
  Owned<Setting> settings;
  int settingCount;
  Owned<Suggestions> suggestions;
  int suggestionCount;
  Owned<bool> refused;       // per environment entry: the library refuses it
  Owned<char*> refusalText;  // per environment entry, owned, or null

  EnvironmentSettings() = default;
  ~EnvironmentSettings();
  EnvironmentSettings(const EnvironmentSettings&) = delete;
  EnvironmentSettings& operator=(const EnvironmentSettings&) = delete;
  EnvironmentSettings(EnvironmentSettings&&) = delete;
  EnvironmentSettings& operator=(EnvironmentSettings&&) = delete;
};

// Settings (settings.cpp)

/// Finds the settings among the environment's entries, marks the
/// launcher's, and orders them for the report. False when memory ran out.
bool collectSettings(Check* check);
/// Marks settings of one variable that ask for different things.
void findConflicts(Check* check);
/// A slot for a setting's suggestions, or null when every slot is taken.
Suggestions* suggestionSlot(Check* check);

// Judging against the library (judge.cpp)

/// Judges one environment setting: refused as the readings found, else
/// against the value held in this process, or in the reading without the
/// refused ones.
void judgeOne(Check* check, Setting* setting, CheckSink& printer);
/// Judges a setting against the variable at `index` in this process.
void judgeSetting(Check* check, Setting* setting, int index, CheckSink& printer);
/// Judges a setting against the value a reading gave its variable.
void judgeReadSetting(Setting* setting, const Declared& declared);
/// Judges a framework's component selection (Open MPI).
void judgeComponents(Check* check, Setting* setting, int index, char** text, Suggestions* slot);
/// Judges a setting that was not taken as written against the variable's
/// default from the reading without any setting.
void judgeAgainstDefaultReading(Check* check, Setting* setting);
