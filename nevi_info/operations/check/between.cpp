// The trial between processes: a setting of a transport (Open MPI's btl,
// pml and mtl selections and their interfaces, MPICH's network modules and
// shared memory) can start one process and still fail every job that sends
// a message (OMPI_MCA_btl=self: "At least one pair of MPI processes are
// unable to reach each other"). So beside the trial of one process, two
// start on this host under the library's own launcher, with every setting,
// and send one message each way.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nevi_info/family/verdict/init_message.h"
#include "nevi_info/family/verdict/init_notices.h"
#include "environment_settings.h"
#include "library_readings.h"
#include "trial.h"

namespace {

// The variable a setting reaches, or null.
const char* variableOf(const LibraryReadings& library, const Setting& setting) {
  if (setting.reached != nullptr) return setting.reached;
  return setting.variable >= 0 ? library.declared.list.get()[setting.variable].name : nullptr;
}

// A setting still in question between processes: one the tool interface
// and MPI_Init alone took, or one the library said it ignores.
bool inQuestion(const Setting& setting) {
  return setting.status == SettingStatus::OK || setting.status == SettingStatus::UNVERIFIED ||
         setting.status == SettingStatus::IGNORED;
}

bool isBetween(const EnvironmentSettings& environment, const LibraryReadings& library,
               const Setting& setting) {
  if (setting.hidden || setting.launcher || setting.entry < 0) return false;
  if (environment.refused.get()[setting.entry]) return false;
  const char* variable = variableOf(library, setting);
  if (variable == nullptr) return false;
  return failsOnlyBetweenProcesses(environment.entries.family, variable);
}

// The family's launcher on the environment's PATH, its specific name first
// (Debian's mpiexec may belong to the other library).
bool findLauncher(const Entries& entries, Trial* trial) {
  const char* const* names = launcherCommands(entries.family);
  const char* path = nullptr;
  for (int i = 0; i < entries.count && path == nullptr; ++i) {
    const char* entry = entries.entries[i];
    if (std::strncmp(entry, "PATH=", 5) == 0) path = entry + 5;
  }
  for (int n = 0; path != nullptr && names[n] != nullptr; ++n) {
    for (const char* directory = path; *directory != '\0';) {
      const char* end = std::strchr(directory, ':');
      const int length = static_cast<int>(end != nullptr ? end - directory : std::strlen(directory));
      std::snprintf(trial->launcher, sizeof trial->launcher, "%.*s/%s", length, directory,
                    names[n]);
      if (length > 0 && access(trial->launcher, X_OK) == 0) return true;
      directory += length + (end != nullptr ? 1 : 0);
    }
  }
  return false;
}

// The launcher's command before the program: two processes on this host;
// Open MPI's also on a host of fewer cores, and as root where it runs.
void prepareLaunch(LibraryFamily family, Trial* trial) {
  int argument = 0;
  trial->launch[argument++] = trial->launcher;
  trial->launch[argument++] = "-n";
  trial->launch[argument++] = "2";
  if (launcherNeedsLeave(family)) {
    trial->launch[argument++] = "--oversubscribe";
    if (geteuid() == 0) trial->launch[argument++] = "--allow-run-as-root";
  }
  trial->launch[argument] = nullptr;
}

void notTriedInJob(CheckSink* printer) {
  Failure failure = makeFailure(FailureKind::READING);
  std::snprintf(failure.text, sizeof failure.text, "%s",
                "that starts two processes was not made inside a job: the settings of "
                "transports are judged by MPI_Init alone");
  printer->problem(failure);
}

// The setting between processes the words of a failed job name, the
// longest name they hold; else the only one; else null.
Setting* blamedBetween(EnvironmentSettings* environment, const LibraryReadings& library,
                       const char* text) {
  Setting* blamed = nullptr;
  size_t blamedLength = 0;
  int between = 0;
  for (int i = 0; i < environment->settingCount; ++i) {
    Setting& setting = environment->settings.get()[i];
    if (!isBetween(*environment, library, setting) || !inQuestion(setting)) continue;
    ++between;
    const char* variable = variableOf(library, setting);
    if (std::strlen(variable) > blamedLength && namesWord(text, std::strlen(text), variable)) {
      blamed = &setting;
      blamedLength = std::strlen(variable);
    }
  }
  if (blamed == nullptr && between == 1) {
    for (int i = 0; i < environment->settingCount && blamed == nullptr; ++i) {
      Setting& setting = environment->settings.get()[i];
      if (isBetween(*environment, library, setting) && inQuestion(setting)) blamed = &setting;
    }
  }
  return blamed;
}

}  // namespace

bool startBetweenTrial(const EnvironmentSettings& environment, const LibraryReadings& library,
                       FileSettings* lines, Trial* trial, CheckSink* printer) {
  bool any = false;
  for (int i = 0; i < environment.settingCount && !any; ++i) {
    any = isBetween(environment, library, environment.settings.get()[i]);
  }
  if (!any) return false;
  // Without the library's launcher there is no job of two processes to
  // fear: the settings of transports are judged by MPI_Init alone.
  if (!findLauncher(environment.entries, trial)) return false;
  if (environment.entries.launched) {
    notTriedInJob(printer);
    return false;
  }
  prepareLaunch(environment.entries.family, trial);
  startTrialWith(environment, lines, nullptr, 0, nullptr, &trial->pair, trial->launch);
  return true;
}

void judgeBetween(EnvironmentSettings* environment, LibraryReadings* library, Trial* trial,
                  CheckSink& printer) {
  Reading pair;
  finishReadings(&trial->pair, 1, &pair);
  if (!trial->passed || pair.end == ReadingEnd::ANSWERED) {
    releaseReading(&pair);
    return;
  }
  char explained[FAILURE_TEXT_SIZE] = "";
  if (pair.message != nullptr) explainInitFailure(pair.message, explained, sizeof explained);
  char text[FAILURE_TEXT_SIZE];
  if (pair.end == ReadingEnd::HUNG) {
    std::snprintf(text, sizeof text, "a job of two processes has not ended after %d s",
                  TRIAL_SECONDS);
  } else if (explained[0] == '\0') {
    std::snprintf(text, sizeof text, "a job of two processes fails (status %d)", pair.detail);
  } else {
    std::snprintf(text, sizeof text, "a job of two processes fails: %s", explained);
  }
  releaseReading(&pair);
  Setting* blamed = blamedBetween(environment, *library, text);
  if (blamed == nullptr) {
    Failure failure = makeFailure(FailureKind::READING);
    std::snprintf(failure.text, sizeof failure.text,
                  "that starts two processes found %s, and it names none of the settings of "
                  "transports",
                  text);
    printer.problem(failure);
    library->readingFailed = true;
    return;
  }
  char** storage = &environment->refusalText.get()[blamed->entry];
  std::free(*storage);
  *storage = strdup(text);
  blamed->status = SettingStatus::REFUSED;
  blamed->libraryText = *storage;
  blamed->suggestions = nullptr;
  blamed->reason = nullptr;
}
