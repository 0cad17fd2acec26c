// The check's report: every setting that is to be shown, with what it
// reaches and what it conflicts with, then the counts.
#include "state.h"

namespace {

// Each status's count, in SettingStatus's order.
int SettingCounts::*const COUNT_OF_STATUS[] = {
    &SettingCounts::ok,       &SettingCounts::ignored,    &SettingCounts::unknown,
    &SettingCounts::conflict, &SettingCounts::unverified, &SettingCounts::refused,
    &SettingCounts::misread,  &SettingCounts::inert,
};

void countStatus(SettingCounts* counts, SettingStatus status) {
  ++counts->total;
  ++(counts->*COUNT_OF_STATUS[static_cast<int>(status)]);
}

SettingReport reportOf(const Check* check, const Setting& s) {
  const char* variable = s.reached;
  if (variable == nullptr && s.variable >= 0) {
    variable = check->library.declared.list.get()[s.variable].name;
  }
  const Setting* other =
      s.conflictWith >= 0 ? &check->environment.settings.get()[s.conflictWith] : nullptr;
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

bool reportSettings(CheckSink& printer, Check* check) {
  SettingCounts counts{};
  for (int i = 0; i < check->environment.settingCount + check->lines.settingCount; ++i) {
    const Setting& s = i < check->environment.settingCount
                           ? check->environment.settings.get()[i]
                           : check->lines.settings.get()[i - check->environment.settingCount];
    if (s.hidden) continue;
    printer.setting(reportOf(check, s));
    countStatus(&counts, s.status);
  }
  printer.settingsSummary(counts);
  const int problems =
      counts.ignored + counts.unknown + counts.conflict + counts.refused + counts.misread +
      counts.inert;
  return problems > 0 || check->library.readingFailed || check->lines.problems;
}
