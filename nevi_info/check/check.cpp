// The environment check, top down: read what the library declares, find
// the settings it refuses, collect and judge the environment's settings,
// tie undeclared names to what they change, judge the parameter files,
// weigh what was not taken against the defaults, and report.
#include "nevi_info/check/check.h"

#include <cstdlib>

#include "nevi_info/mpit/mpit.h"
#include "state.h"

Check::~Check() {
  for (int i = 0; i < settingCount; ++i) std::free(settings.get()[i].held);
  for (int i = 0; i < entries.count && refusalText; ++i) std::free(refusalText.get()[i]);
  for (int i = 0; i < fileSettingCount; ++i) {
    std::free(fileSettings.get()[i].held);
    std::free(filePlaces.get()[i]);
    std::free(fileTexts.get()[i]);
  }
  releaseReading(&base);
  releaseReading(&defaults);
  releaseReading(&withNames);
}

namespace {

// The names the settings are judged by: this process's, or after a refusal
// those of the reading without the refused settings.
Failure readNames(Check* check, CheckSink& printer) {
  if (Failure failure = readDeclaredNames(&check->declared)) return failure;
  if (check->opening == 0) return Failure();
  findRefusals(check, lastDeclaredName(check->declared), &printer);
  if (check->base.end == ReadingEnd::ANSWERED &&
      !declareFromReading(&check->declared, check->base)) {
    return noMemoryFor("the names", check->base.count);
  }
  return Failure();
}

// Waits for the reading of the defaults and weighs every setting by it.
void judgeByDefaults(Check* check, PendingReading* pending, CheckSink& printer) {
  finishReadings(pending, 1, &check->defaults);
  if (check->defaults.end != ReadingEnd::ANSWERED) {
    reportReadingFailure(check, check->defaults, &printer);
    return;
  }
  for (int i = 0; i < check->settingCount; ++i) {
    judgeAgainstDefaultReading(check, &check->settings.get()[i]);
  }
  for (int i = 0; i < check->fileSettingCount; ++i) {
    judgeAgainstDefaultReading(check, &check->fileSettings.get()[i]);
  }
}

// Everything after the library opened, in a frame of its own: the buffers
// of judging and reading again are kilobytes, and inlined into
// checkEnvironment they would lie between the caller's stack and the
// library's start-up, the deepest the stack goes, so that it touched fresh
// pages.
[[gnu::noinline]] Failure judgeEnvironment(Check* check, PendingReading* defaults,
                                           bool defaultsStarted, CheckSink& printer) {
  Failure failure = readNames(check, printer);
  if (!failure && !collectSettings(check)) {
    failure = noMemoryFor("the settings", check->declared.count);
  }
  if (!failure) {
    for (int i = 0; i < check->settingCount; ++i) {
      judgeOne(check, &check->settings.get()[i], printer);
    }
    findConflicts(check);
    findOtherNames(check, &printer);
    if (!readParameterFiles(check)) {
      failure = noMemoryFor("the parameter files", check->files.files.settingCount);
    }
  }
  if (failure) {
    if (defaultsStarted) finishReadings(defaults, 1, &check->defaults);
    return failure;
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

Failure checkEnvironment(CheckSink& printer, const char* const* environment) {
  Check check{};
  check.entries = entriesOf(environment, linkedLibraryFamily());
  const auto entries = static_cast<size_t>(check.entries.count);
  check.refused.reset(static_cast<bool*>(std::calloc(entries + 1, 1)));
  check.refusalText.reset(static_cast<char**>(std::calloc(entries + 1, sizeof(char*))));
  if (!check.refused || !check.refusalText) return noMemoryFor("the settings", check.entries.count);
  // The reading without any setting gives each variable's default; started
  // before this process opens the library, so that both run at once.
  PendingReading defaults;
  const bool defaultsStarted = startDefaults(&check, &defaults);

  ToolSession session;
  check.opening = session.opening();
  return judgeEnvironment(&check, &defaults, defaultsStarted, printer);
}
