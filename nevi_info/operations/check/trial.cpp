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

#include "nevi_info/library/mpit/mpit.h"
#include "nevi_info/family/verdict/components.h"
#include "state.h"

namespace {

// Whether the tool interface has shown that the library took `setting`: a
// number, word or boolean it holds, a component selection it declares every
// component of. A text it merely holds as given says nothing of whether
// MPI_Init can use it.
bool verifiedThroughInterface(const Check* check, const Setting& setting) {
  if (setting.status == SettingStatus::UNVERIFIED) return false;
  if (setting.status != SettingStatus::OK || setting.variable < 0) return true;
  // MPICH reports a text's default whatever is set, so a text it holds as
  // set was never called ok; Open MPI holds every text as set.
  if (!holdsTextAsSet(check->environment.entries.family)) return true;
  const Declared& declared = check->library.declared.list.get()[setting.variable];
  if (declared.index < 0) {
    // Known from a reading, after a refusal: the reading says what kind of
    // variable it is.
    const ReadVariable* read = check->library.base.end == ReadingEnd::ANSWERED
                                   ? findReadVariable(check->library.base, declared.name)
                                   : nullptr;
    return read == nullptr || read->kind != ReadKind::TEXT;
  }
  VariableInfo info;
  if (readVariable(declared.index, &info)) return true;
  return info.datatype != MPI_CHAR || isFrameworkVariable(info.name, info.description);
}

// A parameter file's line in question is a candidate of its own: the
// candidates below -1 stand for the lines, the others for the environment's
// settings.
constexpr int lineCandidate(int line) { return -2 - line; }
constexpr bool isLine(int candidate) { return isLineCandidate(candidate); }
constexpr int lineOf(int candidate) { return -2 - candidate; }

// Marks the first `lines` lines of the files kept unless refused; true
// when one is left out.
bool keepLinesNotRefused(const Check* check, int lines, bool* keepLine) {
  bool left = false;
  for (int i = 0; i < lines; ++i) {
    keepLine[i] = !check->lines.refused || !check->lines.refused.get()[i];
    left = left || !keepLine[i];
  }
  return left;
}

}  // namespace

// The environment of a trial: every entry but what ties the process to a
// job and the settings the library refuses, and of the settings in
// question those `chosen` marks. The parameter files are read whole unless
// a line is left out: then the trial reads copies without it.
void startTrialWith(Check* check, const int* candidates, int count, const bool* chosen,
                    PendingReading* pending, const char* const* launch) {
  const int lines = check->lines.files.listed ? check->lines.files.overrideFrom : 0;
  Owned<const char*> environment(static_cast<const char**>(
      std::calloc(static_cast<size_t>(check->environment.entries.count) + 3, sizeof(const char*))));
  Owned<bool> left(static_cast<bool*>(
      std::calloc(static_cast<size_t>(check->environment.entries.count) + 1, 1)));
  Owned<bool> keepLine(static_cast<bool*>(std::calloc(static_cast<size_t>(lines) + 1, 1)));
  if (!environment || !left || !keepLine) {
    *pending = PendingReading{};
    pending->startError = ENOMEM;
    return;
  }
  bool linesLeft = keepLinesNotRefused(check, lines, keepLine.get());
  for (int c = 0; c < count; ++c) {
    if (chosen[c]) continue;
    if (isLine(candidates[c])) {
      keepLine.get()[lineOf(candidates[c])] = false;
      linesLeft = true;
    } else {
      left.get()[check->environment.settings.get()[candidates[c]].entry] = true;
    }
  }
  const char* const* copies = linesLeft ? fileCopyEntries(&check->lines, keepLine.get()) : nullptr;
  if (linesLeft && copies == nullptr) {
    *pending = PendingReading{};
    pending->startError = errno != 0 ? errno : ENOMEM;
    return;
  }
  int kept = 0;
  for (int i = 0; i < check->environment.entries.count; ++i) {
    const char* entry = check->environment.entries.entries[i];
    if (left.get()[i] || check->environment.refused.get()[i] ||
        isJobEntry(entry, check->environment.entries.launched)) {
      continue;
    }
    if (copies != nullptr && entryNamesParamFileList(entry)) {
      continue;
    }
    environment.get()[kept++] = entry;
  }
  for (int i = 0; copies != nullptr && copies[i] != nullptr; ++i) {
    environment.get()[kept++] = copies[i];
  }
  environment.get()[kept] = nullptr;
  if (launch != nullptr) {
    startPairTrial(launch, environment.get(), pending);
    return;
  }
  startTrial(environment.get(), pending);
}

namespace {

// Whether a parameter file's line is in question: a text the library holds
// as written, or a selection of a framework without declared components.
bool fileLineInQuestion(const Check* check, const Setting& line, bool always) {
  if (line.status == SettingStatus::OK) return always || !verifiedThroughInterface(check, line);
  return line.status == SettingStatus::UNVERIFIED && line.reason != nullptr &&
         std::strncmp(line.reason, "is overridden", 13) != 0;
}

// Whether an environment setting can meet the library in a trial.
bool meetsLibrary(const Check* check, int entry) {
  const char* text = check->environment.entries.entries[entry];
  return hasFamilyPrefix(check->environment.entries.family, text) &&
         !check->environment.refused.get()[entry] &&
         !isJobEntry(text, check->environment.entries.launched);
}

// Whether a parameter file's line is the user's own: in a file under the
// home directory, where the user's file lies beside the system's.
bool userFileLine(const Check* check) {
  const char* home = nullptr;
  for (int i = 0; i < check->environment.entries.count && home == nullptr; ++i) {
    const char* entry = check->environment.entries.entries[i];
    if (std::strncmp(entry, "HOME=", 5) == 0) home = entry + 5;
  }
  const size_t length = home != nullptr ? std::strlen(home) : 0;
  if (length == 0) return false;
  for (int i = 0; i < check->lines.settingCount; ++i) {
    const char* place = check->lines.settings.get()[i].place;
    if (place != nullptr && std::strncmp(place, home, length) == 0 && place[length] == '/') {
      return true;
    }
  }
  return false;
}

}  // namespace

CandidateSlot candidateSlot(Check* check, int candidate) {
  if (isLine(candidate)) {
    const int line = lineOf(candidate);
    return {&check->lines.settings.get()[line], &check->lines.texts.get()[line]};
  }
  Setting* setting = &check->environment.settings.get()[candidate];
  return {setting, &check->environment.refusalText.get()[setting->entry]};
}

bool startFullTrial(Check* check) {
  bool any = false;
  for (int i = 0; i < check->environment.entries.count && !any; ++i) any = meetsLibrary(check, i);
  if (!any) return false;
  startTrialWith(check, nullptr, 0, nullptr, &check->trial.all);
  ++check->trial.count;
  check->trial.running = true;
  return true;
}

bool prepareTrial(Check* check, bool asked) {
  Setting* settings = check->environment.settings.get();
  const bool always = asked || check->trial.running || userFileLine(check);
  check->trial.candidates.reset(
      static_cast<int*>(std::calloc(static_cast<size_t>(check->environment.settingCount) +
                                        static_cast<size_t>(check->lines.settingCount) + 1,
                                    sizeof(int))));
  if (!check->trial.candidates) return check->trial.running;
  int count = 0;
  for (int i = 0; i < check->environment.settingCount; ++i) {
    const Setting& s = settings[i];
    if (s.launcher || s.hidden || s.entry < 0) continue;
    if (s.status != SettingStatus::OK && s.status != SettingStatus::UNVERIFIED) continue;
    if (!always && verifiedThroughInterface(check, s)) continue;
    check->trial.candidates.get()[count++] = i;
  }
  check->trial.asked = asked;
  for (int i = 0; i < check->lines.settingCount; ++i) {
    // A line of the override file cannot be left out: it stays as the
    // tool interface judged it.
    if (i < check->lines.files.overrideFrom &&
        fileLineInQuestion(check, check->lines.settings.get()[i], always)) {
      check->trial.candidates.get()[count++] = lineCandidate(i);
    }
  }
  check->trial.candidateCount = count;
  if (check->trial.running) return true;
  // Without an environment setting only the files' lines in question are
  // tried, once they are judged.
  if (count == 0) return false;
  startTrialWith(check, nullptr, 0, nullptr, &check->trial.all);
  ++check->trial.count;
  return true;
}
