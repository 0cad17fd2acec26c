// The check's report: every setting that is to be shown, with what it
// reaches and what it conflicts with, then the counts.
#include "environment_settings.h"
#include "file_settings.h"
#include "library_readings.h"
#include "verdicts.h"

namespace {

// Each status's count, in SettingStatus's order.
int SettingCounts::*const COUNT_OF_STATUS[] = {
    &SettingCounts::ok,       &SettingCounts::ignored,    &SettingCounts::unknown,
    &SettingCounts::conflict, &SettingCounts::unverified, &SettingCounts::refused,
    &SettingCounts::misread,  &SettingCounts::inert,
};

// The status's numeric value is the index into COUNT_OF_STATUS, so a new status needs its entry
// there at the same position.
void countStatus(SettingCounts* counts, SettingStatus status) {
  ++counts->total;
  ++(counts->*COUNT_OF_STATUS[static_cast<int>(status)]);
}

SettingReport reportOf(const EnvironmentSettings& environment, const LibraryReadings& library,
                       const Setting& s) {
  // A name in `reached` wins over the declared name; with neither, as for an unknown setting, this
  // stays null.
  const char* variable = s.reached;
  if (variable == nullptr && s.variable >= 0) {
    variable = library.declared.list.get()[s.variable].name;
  }
  // The position counts in the environment's sorted list, so sorting again after findConflicts
  // would name the wrong setting.
  const Setting* other =
      s.conflictWith >= 0 ? &environment.settings.get()[s.conflictWith] : nullptr;
  // Values match the report's fields by position. The last one compares pointers, not text: it
  // holds only when the reason is this setting's own `words`.
  return {s.status,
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
          s.place != nullptr ? SettingSource::PARAMETER_FILE
          : s.launcher       ? SettingSource::LAUNCHER
                             : SettingSource::ENVIRONMENT,
          s.place,
          s.words != nullptr && s.reason == s.words};
}

}  // namespace

bool reportSettings(const EnvironmentSettings& environment, const LibraryReadings& library,
                    const FileSettings& lines, CheckSink& printer) {
  SettingCounts counts{};
  const int settingCount = environment.settingCount;
  // One index runs through both lists: with 3 environment settings and 2 from files, i = 3 reads
  // the files' first.
  for (int i = 0; i < settingCount + lines.settingCount; ++i) {
    const Setting& s =
        i < settingCount ? environment.settings.get()[i] : lines.settings.get()[i - settingCount];
    // Skipped before counting too, so the total equals the settings printed.
    if (s.hidden) continue;
    printer.setting(reportOf(environment, library, s));
    countStatus(&counts, s.status);
  }
  printer.settingsSummary(counts);
  // Unverified settings are no problem: 4 ok and 1 unverified give 0.
  const int problems =
      counts.ignored + counts.unknown + counts.conflict + counts.refused + counts.misread +
      counts.inert;
  return problems > 0 || library.readingFailed || lines.problems;
}
