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

struct FileSettings;
struct LibraryReadings;
struct Verdicts;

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

/// Finds the settings among the environment's entries, by the names the
/// library declares, marks the launcher's, and orders them for the report.
/// False when memory ran out.
bool collectSettings(EnvironmentSettings* environment, const LibraryReadings& library);
/// Marks settings of one variable that ask for different things.
void findConflicts(EnvironmentSettings* environment);
/// A slot for a setting's suggestions, or null when every slot is taken.
Suggestions* suggestionSlot(EnvironmentSettings* environment);

// Judging against the library (judge.cpp)

/// Judges one environment setting (of `environment`): refused as the
/// readings found, else against the value held in this process, or in the
/// reading without the refused ones.
void judgeOne(EnvironmentSettings* environment, const LibraryReadings& library, Verdicts* verdicts,
              Setting* setting, CheckSink& printer);
/// Judges a setting against the variable at `index` in this process; the
/// condition its description puts on another variable is kept in
/// `verdicts`, which judge it.
void judgeSetting(LibraryFamily family, const LibraryReadings& library, Verdicts* verdicts,
                  Setting* setting, int index, CheckSink& printer);
/// Judges a setting against the value a reading gave its variable.
void judgeReadSetting(Setting* setting, const Declared& declared);
/// Judges a framework's component selection (Open MPI).
void judgeComponents(const LibraryReadings& library, Setting* setting, int index, char** text,
                     Suggestions* slot);
/// Judges a setting that was not taken as written against the variable's
/// default from the reading without any setting; a default of the
/// parameter files' list that the files' layout gives is kept in `lines`.
void judgeAgainstDefaultReading(const EnvironmentSettings& environment,
                                const LibraryReadings& library, FileSettings* lines,
                                Setting* setting);
