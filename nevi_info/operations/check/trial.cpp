// MPI_Init as the last judge: the tool interface cannot show whether
// MPI_Init starts with a setting (MPICH checks a text only in MPI_Init;
// Open MPI reads some texts only there, and refuses there what its tool
// interface took: a component that cannot be selected, a size below its
// minimum), so this program runs MPI_Init alone with every setting the
// tool interface did not refuse, beside the readings. Here the settings in
// question are chosen and the trials started; trial_search.cpp finds the
// one MPI_Init fails with. A line of Open MPI's parameter files in question
// is a setting of its own: a trial without it reads copies of the files
// without that line.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "environment_settings.h"
#include "file_settings.h"
#include "library_readings.h"
#include "trial.h"

namespace {

// Whether the tool interface has shown that the library took `setting`: a
// number, word or boolean it holds, a component selection it declares every
// component of. A text it merely holds as given says nothing of whether
// MPI_Init can use it.
bool verifiedThroughInterface(LibraryFamily family, const LibraryReadings& library,
                              const Setting& setting) {
  if (setting.status == SettingStatus::UNVERIFIED) return false;
  if (setting.status != SettingStatus::OK || setting.variable < 0) return true;
  // MPICH reports a text's default whatever is set, so a text it holds as
  // set was never called ok; Open MPI holds every text as set.
  if (!holdsTextAsSet(family)) return true;
  // A variable known from a reading, after a refusal, is of the kind the
  // reading says.
  return kindOfVariable(library, setting.variable) != ReadKind::TEXT;
}

// A parameter file's line in question is a candidate of its own: the
// candidates below -1 stand for the lines, the others for the environment's
// settings.
constexpr int lineCandidate(int line) { return -2 - line; }
constexpr bool isLine(int candidate) { return isLineCandidate(candidate); }
constexpr int lineOf(int candidate) { return -2 - candidate; }

// Marks the first `count` lines of the files kept unless refused; true
// when one is left out.
bool keepLinesNotRefused(const FileSettings& lines, int count, bool* keepLine) {
  bool left = false;
  for (int i = 0; i < count; ++i) {
    keepLine[i] = !lines.refused || !lines.refused.get()[i];
    left = left || !keepLine[i];
  }
  return left;
}

}  // namespace

// The environment of a trial: every entry but what ties the process to a
// job and the settings the library refuses, and of the settings in
// question those `chosen` marks. The parameter files are read whole unless
// a line is left out: then the trial reads copies without it.
void startTrialWith(const EnvironmentSettings& environment, FileSettings* lines,
                    const int* candidates, int count, const bool* chosen, PendingReading* pending,
                    const char* const* launch) {
  const Entries& entries = environment.entries;
  const int listed = lines->files.listed ? lines->files.overrideFrom : 0;
  Owned<const char*> trialEnvironment(static_cast<const char**>(
      std::calloc(static_cast<size_t>(entries.count) + 3, sizeof(const char*))));
  Owned<bool> left(static_cast<bool*>(std::calloc(static_cast<size_t>(entries.count) + 1, 1)));
  Owned<bool> keepLine(static_cast<bool*>(std::calloc(static_cast<size_t>(listed) + 1, 1)));
  if (!trialEnvironment || !left || !keepLine) {
    *pending = PendingReading{};
    pending->startError = ENOMEM;
    return;
  }
  bool linesLeft = keepLinesNotRefused(*lines, listed, keepLine.get());
  for (int c = 0; c < count; ++c) {
    if (chosen[c]) continue;
    if (isLine(candidates[c])) {
      keepLine.get()[lineOf(candidates[c])] = false;
      linesLeft = true;
    } else {
      left.get()[environment.settings.get()[candidates[c]].entry] = true;
    }
  }
  const char* const* copies = linesLeft ? fileCopyEntries(lines, keepLine.get()) : nullptr;
  if (linesLeft && copies == nullptr) {
    *pending = PendingReading{};
    pending->startError = errno != 0 ? errno : ENOMEM;
    return;
  }
  int kept = 0;
  for (int i = 0; i < entries.count; ++i) {
    const char* entry = entries.entries[i];
    if (left.get()[i] || environment.refused.get()[i] || isJobEntry(entry, entries.launched)) {
      continue;
    }
    if (copies != nullptr && entryNamesParamFileList(entry)) {
      continue;
    }
    trialEnvironment.get()[kept++] = entry;
  }
  for (int i = 0; copies != nullptr && copies[i] != nullptr; ++i) {
    trialEnvironment.get()[kept++] = copies[i];
  }
  trialEnvironment.get()[kept] = nullptr;
  if (launch != nullptr) {
    startPairTrial(launch, trialEnvironment.get(), pending);
    return;
  }
  startTrial(trialEnvironment.get(), pending);
}

namespace {

// Whether a parameter file's line is in question: a text the library holds
// as written, or a selection of a framework without declared components.
bool fileLineInQuestion(LibraryFamily family, const LibraryReadings& library, const Setting& line,
                        bool always) {
  if (line.status == SettingStatus::OK) {
    return always || !verifiedThroughInterface(family, library, line);
  }
  return line.status == SettingStatus::UNVERIFIED && line.reason != nullptr &&
         std::strncmp(line.reason, "is overridden", 13) != 0;
}

// Whether an environment setting can meet the library in a trial.
bool meetsLibrary(const EnvironmentSettings& environment, int entry) {
  const char* text = environment.entries.entries[entry];
  return hasFamilyPrefix(environment.entries.family, text) && !environment.refused.get()[entry] &&
         !isJobEntry(text, environment.entries.launched);
}

// Whether a parameter file's line is the user's own: in a file under the
// home directory, where the user's file lies beside the system's.
bool userFileLine(const EnvironmentSettings& environment, const FileSettings& lines) {
  const char* home = nullptr;
  for (int i = 0; i < environment.entries.count && home == nullptr; ++i) {
    const char* entry = environment.entries.entries[i];
    if (std::strncmp(entry, "HOME=", 5) == 0) home = entry + 5;
  }
  const size_t length = home != nullptr ? std::strlen(home) : 0;
  if (length == 0) return false;
  for (int i = 0; i < lines.settingCount; ++i) {
    const char* place = lines.settings.get()[i].place;
    if (place != nullptr && std::strncmp(place, home, length) == 0 && place[length] == '/') {
      return true;
    }
  }
  return false;
}

}  // namespace

CandidateSlot candidateSlot(EnvironmentSettings* environment, FileSettings* lines, int candidate) {
  if (isLine(candidate)) {
    const int line = lineOf(candidate);
    return {&lines->settings.get()[line], &lines->texts.get()[line]};
  }
  Setting* setting = &environment->settings.get()[candidate];
  return {setting, &environment->refusalText.get()[setting->entry]};
}

const Setting& candidateSetting(const EnvironmentSettings& environment, const FileSettings& lines,
                                int candidate) {
  if (isLine(candidate)) return lines.settings.get()[lineOf(candidate)];
  return environment.settings.get()[candidate];
}

bool startFullTrial(const EnvironmentSettings& environment, FileSettings* lines, Trial* trial) {
  bool any = false;
  for (int i = 0; i < environment.entries.count && !any; ++i) any = meetsLibrary(environment, i);
  if (!any) return false;
  startTrialWith(environment, lines, nullptr, 0, nullptr, &trial->all);
  ++trial->count;
  trial->running = true;
  return true;
}

bool prepareTrial(const EnvironmentSettings& environment, const LibraryReadings& library,
                  FileSettings* lines, Trial* trial, bool asked) {
  const LibraryFamily family = environment.entries.family;
  const Setting* settings = environment.settings.get();
  const bool always = asked || trial->running || userFileLine(environment, *lines);
  trial->candidates.reset(static_cast<int*>(std::calloc(
      static_cast<size_t>(environment.settingCount) + static_cast<size_t>(lines->settingCount) + 1,
      sizeof(int))));
  if (!trial->candidates) return trial->running;
  int count = 0;
  for (int i = 0; i < environment.settingCount; ++i) {
    const Setting& s = settings[i];
    if (s.launcher || s.hidden || s.entry < 0) continue;
    if (s.status != SettingStatus::OK && s.status != SettingStatus::UNVERIFIED) continue;
    if (!always && verifiedThroughInterface(family, library, s)) continue;
    trial->candidates.get()[count++] = i;
  }
  trial->asked = asked;
  for (int i = 0; i < lines->settingCount; ++i) {
    // A line of the override file cannot be left out: it stays as the
    // tool interface judged it.
    if (i < lines->files.overrideFrom &&
        fileLineInQuestion(family, library, lines->settings.get()[i], always)) {
      trial->candidates.get()[count++] = lineCandidate(i);
    }
  }
  trial->candidateCount = count;
  if (trial->running) return true;
  // Without an environment setting only the files' lines in question are
  // tried, once they are judged.
  if (count == 0) return false;
  startTrialWith(environment, lines, nullptr, 0, nullptr, &trial->all);
  ++trial->count;
  return true;
}
