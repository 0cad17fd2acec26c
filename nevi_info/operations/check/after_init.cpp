// What a trial that started shows of the settings besides starting: the
// values the library holds once MPI_Init returned, and its own notices
// while it ran that it ignores a value or that two settings exclude each
// other. And, of a trial that failed, the setting its words name.
#include <cstdlib>
#include <cstring>

#include "nevi_info/family/verdict/init_notices.h"
#include "environment_settings.h"
#include "file_settings.h"
#include "library_readings.h"
#include "trial.h"

namespace {

// The name the library knows the setting's variable by, as its messages
// write it.
const char* variableNameOf(const LibraryReadings& library, const Setting& setting) {
  if (setting.variable >= 0) return library.declared.list.get()[setting.variable].name;
  return setting.name + setting.stem;
}

// Whether the setting's variable selects a framework's components. Words
// that name a framework ("PML add procs failed") speak of the framework,
// not of the selection that shares its name.
bool selectsComponents(const LibraryReadings& library, const Setting& setting) {
  return setting.variable >= 0 && kindOfVariable(library, setting.variable) == ReadKind::SELECTION;
}

// A setting the tool interface showed taken whose variable holds something
// else once MPI_Init returned: the default, or neither that nor the value
// set. A variable the reading no longer lists says nothing here.
void readBack(const LibraryReadings& library, const Reading& trial, Setting* setting) {
  if (setting->status != SettingStatus::OK || setting->held == nullptr || setting->variable < 0) {
    return;
  }
  const char* name = library.declared.list.get()[setting->variable].name;
  const ReadVariable* after = findReadVariable(trial, name);
  if (after == nullptr || after->value == nullptr || std::strcmp(after->value, setting->held) == 0) {
    return;
  }
  char* held = strdup(after->value);
  if (held == nullptr) return;
  std::free(setting->held);
  setting->held = held;
  const ReadVariable* before = library.defaults.end == ReadingEnd::ANSWERED
                                   ? findReadVariable(library.defaults, name)
                                   : nullptr;
  if (before != nullptr && before->value != nullptr && std::strcmp(before->value, held) != 0) {
    setting->status = SettingStatus::MISREAD;
    setting->reason = "after MPI_Init";
    setting->defaultValue = before->value;
    return;
  }
  setting->status = SettingStatus::IGNORED;
  setting->reason = "MPI_Init sets it back to its default";
}

void takeWords(const CandidateSlot& slot, const char* words) {
  char* copy = strdup(words);
  if (copy == nullptr) return;
  std::free(*slot.text);
  *slot.text = copy;
  slot.setting->libraryText = copy;
  slot.setting->suggestions = nullptr;
}

// The settings in question a notice names: up to two, in `named`.
int namedBy(const EnvironmentSettings& environment, const LibraryReadings& library,
            const FileSettings& lines, const Trial& trial, const InitNotice& notice, int* named) {
  int count = 0;
  for (int c = 0; c < trial.candidateCount && count < 2; ++c) {
    const int candidate = trial.candidates.get()[c];
    const Setting& setting = candidateSetting(environment, lines, candidate);
    if (setting.status != SettingStatus::OK && setting.status != SettingStatus::UNVERIFIED) {
      continue;
    }
    if (namesWord(notice.box, notice.length, variableNameOf(library, setting))) {
      named[count++] = candidate;
    }
  }
  return count;
}

// A notice names the settings it speaks of: one whose value the library
// ignores is ignored with its words; two environment settings that exclude
// each other conflict, each naming the other.
void judgeNotice(EnvironmentSettings* environment, const LibraryReadings& library,
                 FileSettings* lines, const Trial& trial, const InitNotice& notice) {
  int named[2];
  const int count = namedBy(*environment, library, *lines, trial, notice, named);
  if (notice.kind == NoticeKind::IGNORED) {
    for (int i = 0; i < count; ++i) {
      const CandidateSlot slot = candidateSlot(environment, lines, named[i]);
      slot.setting->status = SettingStatus::IGNORED;
      slot.setting->reason = nullptr;
      takeWords(slot, notice.words);
    }
    return;
  }
  if (count != 2 || isLineCandidate(named[0]) || isLineCandidate(named[1])) return;
  for (int i = 0; i < 2; ++i) {
    const CandidateSlot slot = candidateSlot(environment, lines, named[i]);
    slot.setting->status = SettingStatus::CONFLICT;
    slot.setting->conflictWith = named[1 - i];
    slot.setting->reason = nullptr;
    takeWords(slot, notice.words);
  }
}

}  // namespace

void judgeAfterInit(EnvironmentSettings* environment, const LibraryReadings& library,
                    FileSettings* lines, const Trial& trial, const Reading& started) {
  for (int c = 0; c < trial.candidateCount; ++c) {
    readBack(library, started,
             candidateSlot(environment, lines, trial.candidates.get()[c]).setting);
  }
  if (started.message == nullptr) return;
  const char* from = started.message;
  InitNotice notice;
  while (nextInitNotice(&from, &notice)) judgeNotice(environment, library, lines, trial, notice);
}

int namedCandidate(const EnvironmentSettings& environment, const LibraryReadings& library,
                   const FileSettings& lines, const Trial& trial, const char* failure) {
  const size_t length = std::strlen(failure);
  int best = -1;
  size_t bestLength = 0;
  for (int c = 0; c < trial.candidateCount; ++c) {
    const Setting& setting = candidateSetting(environment, lines, trial.candidates.get()[c]);
    if (selectsComponents(library, setting)) continue;
    const char* name = variableNameOf(library, setting);
    const size_t nameLength = std::strlen(name);
    // The longest name the words hold: "BTL eager limit value: 10 (set via
    // btl_tcp_eager_limit)" speaks of btl_tcp_eager_limit, not of btl.
    if (nameLength > bestLength && namesWord(failure, length, name)) {
      best = c;
      bestLength = nameLength;
    }
  }
  return best;
}
