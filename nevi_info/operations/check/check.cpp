// The environment check, top down, as the sequence of its phases, each of
// which owns its data and hands its results on: the library's readings
// (what it declares, the settings it refuses, the defaults), the
// environment's settings collected and judged (the family's other names
// among them), the parameter files' settings judged, what was not taken
// weighed against the defaults, the MPI_Init trials, and the verdicts and
// the report. checkEnvironment holds the five phases; each step is handed
// those it reads, as const references, and those it writes, as pointers.
#include "nevi_info/operations/check/check.h"

#include <cstdio>
#include <cstdlib>

#include "nevi_info/library/mpit/mpit.h"
#include "environment_settings.h"
#include "file_settings.h"
#include "library_readings.h"
#include "trial.h"
#include "verdicts.h"

namespace {

// The names the settings are judged by: this process's, or after a refusal
// those of the reading without the refused settings.
Failure readNames(EnvironmentSettings* environment, LibraryReadings* library, FileSettings* lines,
                  CheckSink& printer) {
  // A library that died while opening here is never asked again here: its names
  // come from a reading without the settings it dies of.
  if (!diedOpening(*library)) {
    if (Failure failure = readDeclaredNames(&library->declared)) return failure;
  }
  if (library->opening == 0) return Failure();
  findRefusals(environment, library, lines,
               !diedOpening(*library) ? lastDeclaredName(library->declared) : nullptr, &printer);
  if (library->readingsRanOut) {
    Failure ranOut = makeFailure(FailureKind::READING);
    std::snprintf(ranOut.text, sizeof ranOut.text,
                  "was not made: the check's %d readings ran out before every setting the "
                  "library refuses was found, and the settings left are unverified",
                  MAX_READINGS);
    printer.problem(ranOut);
    library->readingFailed = true;
  }
  if (library->base.end == ReadingEnd::ANSWERED &&
      !declareFromReading(&library->declared, library->base)) {
    return noMemoryFor("the names", library->base.count);
  }
  return Failure();
}

// Waits for the reading of the defaults and weighs every setting by it.
void judgeByDefaults(EnvironmentSettings* environment, LibraryReadings* library,
                     FileSettings* lines, PendingReading* pending, CheckSink& printer) {
  finishReadings(pending, 1, &library->defaults);
  if (library->defaults.end != ReadingEnd::ANSWERED) {
    reportReadingFailure(library, library->defaults, &printer);
    return;
  }
  for (int i = 0; i < environment->settingCount; ++i) {
    judgeAgainstDefaultReading(*environment, *library, lines, &environment->settings.get()[i]);
  }
  for (int i = 0; i < lines->settingCount; ++i) {
    judgeAgainstDefaultReading(*environment, *library, lines, &lines->settings.get()[i]);
  }
}

// The check ends early: the children it started are waited for, so that
// none is left behind.
void endStarted(LibraryReadings* library, Trial* trial, PendingReading* defaults,
                bool defaultsStarted, bool fullTrial, bool betweenTrial) {
  if (defaultsStarted) finishReadings(defaults, 1, &library->defaults);
  for (PendingReading* pending :
       {fullTrial ? &trial->all : nullptr, betweenTrial ? &trial->pair : nullptr}) {
    if (pending == nullptr) continue;
    Reading started;
    finishReadings(pending, 1, &started);
    releaseReading(&started);
  }
}

// Judges every environment setting by this process's library (the
// family's other names among them), then reads the parameter files.
Failure judgeSettings(EnvironmentSettings* environment, LibraryReadings* library,
                      FileSettings* lines, Verdicts* verdicts, CheckSink& printer) {
  for (int i = 0; i < environment->settingCount; ++i) {
    judgeOne(environment, *library, verdicts, &environment->settings.get()[i], printer);
  }
  findConflicts(environment);
  if (!readParameterFiles(*environment, library, lines)) {
    return noMemoryFor("the parameter files", lines->files.files.settingCount);
  }
  return Failure();
}

// Everything after the library opened, in a frame of its own: the buffers
// of judging and reading again are kilobytes, and inlined into
// checkEnvironment they would lie between the caller's stack and the
// library's start-up, the deepest the stack goes, so that it touched fresh
// pages. It sequences the phases, so it is handed all five.
[[gnu::noinline]] Failure judgeEnvironment(EnvironmentSettings* environment,
                                           LibraryReadings* library, FileSettings* lines,
                                           Trial* trial, Verdicts* verdicts,
                                           PendingReading* defaults, bool defaultsStarted,
                                           bool initTrial, CheckSink& printer) {
  Failure failure = readNames(environment, library, lines, printer);
  // The refusals known, MPI_Init is tried again without the refused
  // settings, while the settings are judged and the other readings made.
  if (failure || library->opening != 0 || library->crashed != 0) {
    if (trial->running) abandonTrial(&trial->all);
    trial->running = false;
  }
  const bool fullTrial = !failure && (trial->running || startFullTrial(*environment, lines, trial));
  if (!failure && !collectSettings(environment, *library)) {
    failure = noMemoryFor("the settings", library->declared.count);
  }
  // The settings known, two processes try those of transports beside.
  const bool betweenTrial =
      !failure && startBetweenTrial(*environment, *library, lines, trial, &printer);
  if (!failure) failure = judgeSettings(environment, library, lines, verdicts, printer);
  if (failure) {
    endStarted(library, trial, defaults, defaultsStarted, fullTrial, betweenTrial);
    return failure;
  }
  judgeFileSettings(*environment, *library, lines, verdicts, printer);
  const bool trying = prepareTrial(*environment, *library, lines, trial, initTrial);
  if (!defaultsStarted && filesNeedDefaults(*lines)) {
    startWithoutFiles(*environment, library, lines, defaults);
    defaultsStarted = true;
  }
  if (defaultsStarted) judgeByDefaults(environment, library, lines, defaults, printer);
  if (trying) judgeByTrial(environment, library, lines, trial, printer);
  if (betweenTrial) judgeBetween(environment, library, trial, printer);
  findInert(environment, *library, lines, verdicts);
  return reportSettings(*environment, *library, *lines, printer)
             ? makeFailure(FailureKind::FINDINGS)
             : Failure();
}

}  // namespace

Failure checkEnvironment(CheckSink& printer, const char* const* environment, bool initTrial) {
  // The phases, in the order they run.
  EnvironmentSettings environmentSettings{};
  LibraryReadings library{};
  FileSettings lines{};
  Trial trial{};
  Verdicts verdicts{};
  environmentSettings.entries = entriesOf(environment, linkedLibraryFamily());
  const auto entries = static_cast<size_t>(environmentSettings.entries.count);
  environmentSettings.refused.reset(static_cast<bool*>(std::calloc(entries + 1, 1)));
  environmentSettings.refusalText.reset(
      static_cast<char**>(std::calloc(entries + 1, sizeof(char*))));
  if (!environmentSettings.refused || !environmentSettings.refusalText) {
    return noMemoryFor("the settings", environmentSettings.entries.count);
  }
  // The reading without any setting gives each variable's default; started
  // before this process opens the library, so that both run at once.
  PendingReading defaults;
  const bool defaultsStarted = startDefaults(environmentSettings, &library, &lines, &defaults);
  // MPI_Init with every setting, beside both: when this process finds that
  // the library refuses some, it is made again without them.
  startFullTrial(environmentSettings, &lines, &trial);

  // A library that dies of a setting while it opens takes only this
  // opening with it: the settings it dies of are found by readings.
  ToolSession session(CrashNotice::SURVIVE);
  library.opening = session.opening();
  library.crashed = session.crashed();
  library.exited = session.exited();
  return judgeEnvironment(&environmentSettings, &library, &lines, &trial, &verdicts, &defaults,
                          defaultsStarted, initTrial, printer);
}
