// The environment check, top down, as the sequence of its phases (state.h):
// the library's readings (what it declares, the settings it refuses, the
// defaults), the environment's settings collected and judged (the
// family's other names among them), the parameter files' settings judged,
// what was not taken weighed against the defaults, the MPI_Init trials,
// and the verdicts and the report.
#include "nevi_info/operations/check/check.h"

#include <cstdio>
#include <cstdlib>

#include "nevi_info/library/mpit/mpit.h"
#include "state.h"

namespace {

// The names the settings are judged by: this process's, or after a refusal
// those of the reading without the refused settings.
Failure readNames(Check* check, CheckSink& printer) {
  // A library that died while opening is never asked again here: its names
  // come from a reading without the settings it dies of.
  if (!diedOpening(check)) {
    if (Failure failure = readDeclaredNames(&check->library.declared)) return failure;
  }
  if (check->library.opening == 0) return Failure();
  findRefusals(&check->environment, &check->library, &check->lines,
               !diedOpening(check) ? lastDeclaredName(check->library.declared) : nullptr, &printer);
  if (check->library.readingsRanOut) {
    Failure ranOut = makeFailure(FailureKind::READING);
    std::snprintf(ranOut.text, sizeof ranOut.text,
                  "was not made: the check's %d readings ran out before every setting the "
                  "library refuses was found, and the settings left are unverified",
                  MAX_READINGS);
    printer.problem(ranOut);
    check->library.readingFailed = true;
  }
  if (check->library.base.end == ReadingEnd::ANSWERED &&
      !declareFromReading(&check->library.declared, check->library.base)) {
    return noMemoryFor("the names", check->library.base.count);
  }
  return Failure();
}

// Waits for the reading of the defaults and weighs every setting by it.
void judgeByDefaults(Check* check, PendingReading* pending, CheckSink& printer) {
  finishReadings(pending, 1, &check->library.defaults);
  if (check->library.defaults.end != ReadingEnd::ANSWERED) {
    reportReadingFailure(&check->library, check->library.defaults, &printer);
    return;
  }
  for (int i = 0; i < check->environment.settingCount; ++i) {
    judgeAgainstDefaultReading(check->environment, check->library, &check->lines,
                               &check->environment.settings.get()[i]);
  }
  for (int i = 0; i < check->lines.settingCount; ++i) {
    judgeAgainstDefaultReading(check->environment, check->library, &check->lines,
                               &check->lines.settings.get()[i]);
  }
}

// The check ends early: the children it started are waited for, so that
// none is left behind.
void endStarted(Check* check, PendingReading* defaults, bool defaultsStarted, bool fullTrial,
                bool betweenTrial) {
  if (defaultsStarted) finishReadings(defaults, 1, &check->library.defaults);
  for (PendingReading* pending :
       {fullTrial ? &check->trial.all : nullptr, betweenTrial ? &check->trial.pair : nullptr}) {
    if (pending == nullptr) continue;
    Reading trial;
    finishReadings(pending, 1, &trial);
    releaseReading(&trial);
  }
}

// Judges every environment setting by this process's library (the
// family's other names among them), then reads the parameter files.
Failure judgeSettings(Check* check, CheckSink& printer) {
  for (int i = 0; i < check->environment.settingCount; ++i) {
    judgeOne(&check->environment, check->library, &check->verdicts,
             &check->environment.settings.get()[i], printer);
  }
  findConflicts(&check->environment);
  if (!readParameterFiles(check->environment, &check->library, &check->lines)) {
    return noMemoryFor("the parameter files", check->lines.files.files.settingCount);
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
  if (failure || check->library.opening != 0 || check->library.crashed != 0) {
    if (check->trial.running) abandonTrial(&check->trial.all);
    check->trial.running = false;
  }
  const bool fullTrial = !failure && (check->trial.running || startFullTrial(check));
  if (!failure && !collectSettings(&check->environment, check->library)) {
    failure = noMemoryFor("the settings", check->library.declared.count);
  }
  // The settings known, two processes try those of transports beside.
  const bool betweenTrial = !failure && startBetweenTrial(check, &printer);
  if (!failure) failure = judgeSettings(check, printer);
  if (failure) {
    endStarted(check, defaults, defaultsStarted, fullTrial, betweenTrial);
    return failure;
  }
  judgeFileSettings(check->environment, check->library, &check->lines, &check->verdicts, printer);
  const bool trying = prepareTrial(check, initTrial);
  if (!defaultsStarted && filesNeedDefaults(check->lines)) {
    startWithoutFiles(check->environment, &check->library, &check->lines, defaults);
    defaultsStarted = true;
  }
  if (defaultsStarted) judgeByDefaults(check, defaults, printer);
  if (trying) judgeByTrial(check, printer);
  if (betweenTrial) judgeBetween(check, printer);
  findInert(&check->environment, check->library, &check->lines, &check->verdicts);
  return reportSettings(check->environment, check->library, check->lines, printer)
             ? makeFailure(FailureKind::FINDINGS)
             : Failure();
}

}  // namespace

Failure checkEnvironment(CheckSink& printer, const char* const* environment, bool initTrial) {
  Check check{};
  check.environment.entries = entriesOf(environment, linkedLibraryFamily());
  const auto entries = static_cast<size_t>(check.environment.entries.count);
  check.environment.refused.reset(static_cast<bool*>(std::calloc(entries + 1, 1)));
  check.environment.refusalText.reset(static_cast<char**>(std::calloc(entries + 1, sizeof(char*))));
  if (!check.environment.refused || !check.environment.refusalText) {
    return noMemoryFor("the settings", check.environment.entries.count);
  }
  // The reading without any setting gives each variable's default; started
  // before this process opens the library, so that both run at once.
  PendingReading defaults;
  const bool defaultsStarted =
      startDefaults(check.environment, &check.library, &check.lines, &defaults);
  // MPI_Init with every setting, beside both: when this process finds that
  // the library refuses some, it is made again without them.
  startFullTrial(&check);

  // A library that dies of a setting while it opens takes only this
  // opening with it: the settings it dies of are found by readings.
  ToolSession session(CrashNotice::SURVIVE);
  check.library.opening = session.opening();
  check.library.crashed = session.crashed();
  check.library.exited = session.exited();
  return judgeEnvironment(&check, &defaults, defaultsStarted, initTrial, printer);
}
