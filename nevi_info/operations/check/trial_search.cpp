// The setting MPI_Init fails with, found with as few trials as it can be:
// one trial when MPI_Init starts with every setting in question; when it
// does not and its words name a setting's variable, one without that
// setting; else one without any of them beside the first half, then one
// per halving; and while 1 + 2 ceil(log2 N) trials for N settings in
// question are not reached, one with all but the setting found, for those
// the halving cut off. So at most 2 trials for one setting,
// 1 + 2 ceil(log2 N) for more.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nevi_info/operations/check/probe.h"
#include "nevi_info/family/verdict/init_message.h"
#include "environment_settings.h"
#include "file_settings.h"
#include "library_readings.h"
#include "trial.h"

namespace {

// What a failed trial says, in a few words.
void trialFailureText(const Reading& trial, char* text, size_t size) {
  char explained[FAILURE_TEXT_SIZE] = "";
  if (trial.message != nullptr) explainInitFailure(trial.message, explained, sizeof explained);
  switch (trial.end) {
    case ReadingEnd::HUNG:
      std::snprintf(text, size, "MPI_Init has not returned after %d s", TRIAL_SECONDS);
      return;
    case ReadingEnd::DIED:
      if (explained[0] == '\0') {
        std::snprintf(text, size, "the library crashes (SIG%s) in MPI_Init",
                      sigabbrev_np(trial.detail));
        return;
      }
      std::snprintf(text, size, "the library crashes (SIG%s) in MPI_Init: %s",
                    sigabbrev_np(trial.detail), explained);
      return;
    case ReadingEnd::NOT_STARTED:
      std::snprintf(text, size, "MPI_Init could not be tried: %s", std::strerror(trial.detail));
      return;
    default:
      if (explained[0] == '\0') {
        std::snprintf(text, size, "MPI_Init fails (status %d)", trial.detail);
        return;
      }
      std::snprintf(text, size, "MPI_Init fails: %s", explained);
      return;
  }
}

bool failed(const Reading& trial) { return trial.end != ReadingEnd::ANSWERED; }

// A setting MPI_Init started with. Only when it was asked for (-init) is it
// called ok on that ground: MPI_Init starting shows that the library did
// not refuse a text, not that it used it as meant, so otherwise the verdict
// stays as the tool interface and the values after MPI_Init leave it.
void markTaken(const Trial& trial, Setting* setting) {
  if (!trial.asked) return;
  setting->status = SettingStatus::OK;
  setting->reason = "MPI_Init";
}

void refuseWith(char** storage, Setting* setting, const char* text) {
  std::free(*storage);
  *storage = strdup(text);
  setting->status = SettingStatus::REFUSED;
  setting->libraryText = *storage;
  setting->suggestions = nullptr;
}

// The search for the setting MPI_Init fails with: the candidates in
// [low, high) are still in question, and `text` is what the smallest
// failing trial said. It judges the settings of the environment and the
// files, by the names and defaults of the library, and counts its trials
// in `trial`.
struct Search {
  EnvironmentSettings* environment;
  const LibraryReadings* library;
  FileSettings* lines;
  Trial* trial;
  const int* candidates;
  int count;
  int low;
  int high;
  Owned<bool> chosen;
  char text[FAILURE_TEXT_SIZE];
};

// Applies what the trials found to candidate `c`.
template <typename Apply>
void forCandidate(Search* search, int candidate, Apply apply) {
  const CandidateSlot slot = candidateSlot(search->environment, search->lines, candidate);
  apply(slot.setting, slot.text);
}

void markTakenFrom(Search* search, int from, int to) {
  const Trial& trial = *search->trial;
  for (int c = from; c < to; ++c) {
    forCandidate(search, search->candidates[c],
                 [&trial](Setting* setting, char**) { markTaken(trial, setting); });
  }
}

// Starts the trial with the candidates `chosen` marks.
void startChosen(Search* search, PendingReading* pending) {
  startTrialWith(*search->environment, search->lines, search->candidates, search->count,
                 search->chosen.get(), pending);
  ++search->trial->count;
}

// Judges the candidates by a trial that started.
void judgeStarted(Search* search, const Reading& started) {
  judgeAfterInit(search->environment, *search->library, search->lines, *search->trial, started);
}

// Starts the trial with the first half of what is in question.
void startFirstHalf(Search* search, int middle, PendingReading* pending) {
  for (int c = 0; c < search->count; ++c) {
    search->chosen.get()[c] = c >= search->low && c < middle;
  }
  startChosen(search, pending);
}

// Narrows the search by the first half's trial: the half it fails with, or
// else the other one, the first half taken.
void narrow(Search* search, int middle, const Reading& firstHalf) {
  if (!failed(firstHalf)) {
    markTakenFrom(search, search->low, middle);
    search->low = middle;
    return;
  }
  trialFailureText(firstHalf, search->text, sizeof search->text);
  search->high = middle;
}

// The most trials one check makes for `count` settings in question:
// 1 + 2 ceil(log2 count).
int trialBound(int count) { return 1 + 2 * halvings(count); }

// The setting at `culprit` is the one MPI_Init fails with; those in
// [from, to) but it were never tried without it. While the bound allows,
// one trial with all of them but that setting shows whether MPI_Init takes
// them, and what they hold after it; else they stay unverified.
void judgeWithout(Search* search, int culprit, int from, int to) {
  bool tried = false;
  for (int c = from; c < to; ++c) tried = tried || c != culprit;
  if (!tried) return;
  bool taken = false;
  if (search->trial->count < trialBound(search->count)) {
    for (int c = 0; c < search->count; ++c) search->chosen.get()[c] = c != culprit;
    PendingReading pending;
    startChosen(search, &pending);
    Reading rest;
    finishReadings(&pending, 1, &rest);
    taken = !failed(rest);
    if (taken) {
      for (int c = from; c < to; ++c) {
        if (c != culprit) markTakenFrom(search, c, c + 1);
      }
      judgeStarted(search, rest);
    }
    releaseReading(&rest);
  }
  if (taken) return;
  for (int c = from; c < to; ++c) {
    if (c == culprit) continue;
    forCandidate(search, search->candidates[c], [](Setting* setting, char**) {
      setting->status = SettingStatus::UNVERIFIED;
      setting->reason = "was not tried alone: MPI_Init fails for another setting";
    });
  }
}

// MPI_Init fails without any setting in question: the failure is no
// setting's doing.
void failedWithoutCandidates(const char* text, CheckSink& printer) {
  Failure failure = makeFailure(FailureKind::READING);
  std::snprintf(failure.text, sizeof failure.text,
                "that runs MPI_Init found it failing without the settings in question too, so it "
                "judges none of them: %s",
                text);
  printer.problem(failure);
}

// The first round: the trial without any setting in question, beside the
// first half. False when MPI_Init fails without them too: the cause lies
// elsewhere (no runtime to start, a broken installation), and that judges
// none of the settings, which keep what the tool interface showed.
bool firstRound(Search* search, CheckSink& printer) {
  const bool halves = search->high - search->low > 1;
  const int middle = search->low + (search->high - search->low) / 2;
  PendingReading pending[2];
  int started = 0;
  if (halves) startFirstHalf(search, middle, &pending[started++]);
  for (int c = 0; c < search->count; ++c) search->chosen.get()[c] = false;
  startChosen(search, &pending[started++]);
  Reading trials[2];
  finishReadings(pending, started, trials);
  const Reading& without = trials[started - 1];
  const bool fromSettings = !failed(without);
  if (!fromSettings) {
    char text[FAILURE_TEXT_SIZE];
    trialFailureText(without, text, sizeof text);
    failedWithoutCandidates(text, printer);
  } else if (halves) {
    narrow(search, middle, trials[0]);
  }
  for (int i = 0; i < started; ++i) releaseReading(&trials[i]);
  return fromSettings;
}

// Attempts at a trial without the named setting: a loaded machine fails a
// start of Open MPI now and then for reasons of its own, in other words.
constexpr int NAMED_ATTEMPTS = 3;

// One trial with every setting in question but the one at `named`: when
// MPI_Init starts, that one is refused with the words that named it, and
// the others are judged by that trial. False when it fails too, in words
// that name the same setting again, or in other words at every attempt.
bool startsWithout(Search* search, int named) {
  for (int c = 0; c < search->count; ++c) search->chosen.get()[c] = c != named;
  Reading rest;
  bool started = false;
  for (int attempt = 0; attempt < NAMED_ATTEMPTS && !started; ++attempt) {
    if (attempt > 0) releaseReading(&rest);
    PendingReading pending;
    startChosen(search, &pending);
    finishReadings(&pending, 1, &rest);
    started = !failed(rest);
    if (started) break;
    char words[FAILURE_TEXT_SIZE];
    trialFailureText(rest, words, sizeof words);
    if (namedCandidate(*search->environment, *search->library, *search->lines, *search->trial,
                       words) == named) {
      break;
    }
  }
  if (started) {
    const char* text = search->text;
    forCandidate(search, search->candidates[named],
                 [text](Setting* setting, char** storage) { refuseWith(storage, setting, text); });
    for (int c = 0; c < search->count; ++c) {
      if (c != named) markTakenFrom(search, c, c + 1);
    }
    judgeStarted(search, rest);
  }
  releaseReading(&rest);
  return started;
}

// Halves what is in question until one setting is left, the one MPI_Init
// fails with.
void halve(Search* search, CheckSink& printer) {
  if (!firstRound(search, printer)) return;
  while (search->high - search->low > 1) {
    const int middle = search->low + (search->high - search->low) / 2;
    PendingReading pending;
    startFirstHalf(search, middle, &pending);
    Reading firstHalf;
    finishReadings(&pending, 1, &firstHalf);
    narrow(search, middle, firstHalf);
    releaseReading(&firstHalf);
  }
  const char* text = search->text;
  forCandidate(search, search->candidates[search->low],
               [text](Setting* setting, char** storage) { refuseWith(storage, setting, text); });
  judgeWithout(search, search->low, search->high, search->count);
}

}  // namespace

void judgeByTrial(EnvironmentSettings* environment, LibraryReadings* library, FileSettings* lines,
                  Trial* trial, CheckSink& printer) {
  Reading all;
  finishReadings(&trial->all, 1, &all);
  Search search{environment, library, lines, trial, trial->candidates.get(), trial->candidateCount,
                0, trial->candidateCount, Owned<bool>(), ""};
  trial->passed = !failed(all);
  if (!failed(all)) {
    markTakenFrom(&search, 0, search.count);
    judgeStarted(&search, all);
    releaseReading(&all);
    return;
  }
  // A trial that could not even start says nothing of any setting.
  if (all.end == ReadingEnd::NOT_STARTED) {
    reportReadingFailure(library, all, &printer);
    releaseReading(&all);
    return;
  }
  trialFailureText(all, search.text, sizeof search.text);
  releaseReading(&all);
  if (search.count == 0) {
    failedWithoutCandidates(search.text, printer);
    return;
  }
  search.chosen.reset(static_cast<bool*>(std::calloc(static_cast<size_t>(search.count) + 1, 1)));
  if (!search.chosen) return;
  // The library's words name the setting it fails with: that one is
  // refused when MPI_Init starts without it, without a search that could
  // blame another. Words that name an innocent one (a line of the
  // library's that named its framework) leave the search to the halving.
  const int named =
      search.count > 1 ? namedCandidate(*environment, *library, *lines, *trial, search.text) : -1;
  if (named >= 0 && startsWithout(&search, named)) return;
  halve(&search, printer);
}
