// The environment check, top down: read what the library declares, find
// the settings it refuses, start MPI_Init with the others, collect and
// judge the environment's settings (the family's other names among them),
// judge the parameter files, weigh what was not taken against the
// defaults, judge by what MPI_Init did, and report.
#include "nevi_info/operations/check/check.h"

#include <cstdio>
#include <cstdlib>

#include "nevi_info/library/mpit/mpit.h"
#include "state.h"

Check::~Check() {
  for (int i = 0; i < settingCount; ++i) {
    std::free(settings.get()[i].held);
    std::free(settings.get()[i].words);
  }
  for (int i = 0; i < entries.count && refusalText; ++i) std::free(refusalText.get()[i]);
  for (int i = 0; i < fileSettingCount; ++i) {
    std::free(fileSettings.get()[i].held);
    std::free(fileSettings.get()[i].words);
    std::free(filePlaces.get()[i]);
    std::free(fileTexts.get()[i]);
  }
  for (int i = 0; i < files.files.settingCount && fileRefusalText; ++i) {
    std::free(fileRefusalText.get()[i]);
  }
  releaseReading(&base);
  releaseReading(&defaults);
  for (char* text : texts) std::free(text);
}

namespace {

// The names the settings are judged by: this process's, or after a refusal
// those of the reading without the refused settings.
Failure readNames(Check* check, CheckSink& printer) {
  // A library that died while opening is never asked again here: its names
  // come from a reading without the settings it dies of.
  if (!diedOpening(check)) {
    if (Failure failure = readDeclaredNames(&check->declared)) return failure;
  }
  if (check->opening == 0) return Failure();
  findRefusals(check, !diedOpening(check) ? lastDeclaredName(check->declared) : nullptr, &printer);
  if (check->readingsRanOut) {
    Failure ranOut = makeFailure(FailureKind::READING);
    std::snprintf(ranOut.text, sizeof ranOut.text,
                  "was not made: the check's %d readings ran out before every setting the "
                  "library refuses was found, and the settings left are unverified",
                  MAX_READINGS);
    printer.problem(ranOut);
    check->readingFailed = true;
  }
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

// The check ends early: the children it started are waited for, so that
// none is left behind.
void endStarted(Check* check, PendingReading* defaults, bool defaultsStarted, bool fullTrial,
                bool betweenTrial) {
  if (defaultsStarted) finishReadings(defaults, 1, &check->defaults);
  for (PendingReading* pending : {fullTrial ? &check->trialAll : nullptr,
                                  betweenTrial ? &check->pairTrial : nullptr}) {
    if (pending == nullptr) continue;
    Reading trial;
    finishReadings(pending, 1, &trial);
    releaseReading(&trial);
  }
}

// Judges every environment setting by this process's library (the
// family's other names among them), then reads the parameter files.
Failure judgeSettings(Check* check, CheckSink& printer) {
  for (int i = 0; i < check->settingCount; ++i) {
    judgeOne(check, &check->settings.get()[i], printer);
  }
  findConflicts(check);
  if (!readParameterFiles(check)) {
    return noMemoryFor("the parameter files", check->files.files.settingCount);
  }
  return Failure();
}

// Everything after the library opened, in a frame of its own: the buffers
// of judging and reading again are kilobytes, and inlined into
// checkEnvironment they would lie between the caller's stack and the
// library's start-up, the deepest the stack goes, so that it touched fresh
// pages.
[[gnu::noinline]] Failure judgeEnvironment(Check* check, PendingReading* defaults,
                                           bool defaultsStarted, bool initTrial, CheckSink& printer) {
  Failure failure = readNames(check, printer);
  // The refusals known, MPI_Init is tried again without the refused
  // settings, while the settings are judged and the other readings made.
  if (failure || check->opening != 0 || check->crashed != 0) {
    if (check->trialRunning) abandonTrial(&check->trialAll);
    check->trialRunning = false;
  }
  const bool fullTrial = !failure && (check->trialRunning || startFullTrial(check));
  if (!failure && !collectSettings(check)) {
    failure = noMemoryFor("the settings", check->declared.count);
  }
  // The settings known, two processes try those of transports beside.
  const bool betweenTrial = !failure && startBetweenTrial(check, &printer);
  if (!failure) failure = judgeSettings(check, printer);
  if (failure) {
    endStarted(check, defaults, defaultsStarted, fullTrial, betweenTrial);
    return failure;
  }
  judgeFileSettings(check, printer);
  const bool trying = prepareTrial(check, initTrial);
  if (!defaultsStarted && filesNeedDefaults(check)) {
    startWithoutFiles(check, defaults);
    defaultsStarted = true;
  }
  if (defaultsStarted) judgeByDefaults(check, defaults, printer);
  if (trying) judgeByTrial(check, printer);
  if (betweenTrial) judgeBetween(check, printer);
  findInert(check);
  return reportSettings(printer, check) ? makeFailure(FailureKind::FINDINGS) : Failure();
}

}  // namespace

Failure checkEnvironment(CheckSink& printer, const char* const* environment, bool initTrial) {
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
  // MPI_Init with every setting, beside both: when this process finds that
  // the library refuses some, it is made again without them.
  startFullTrial(&check);

  // A library that dies of a setting while it opens takes only this
  // opening with it: the settings it dies of are found by readings.
  ToolSession session(CrashNotice::SURVIVE);
  check.opening = session.opening();
  check.crashed = session.crashed();
  check.exited = session.exited();
  return judgeEnvironment(&check, &defaults, defaultsStarted, initTrial, printer);
}
