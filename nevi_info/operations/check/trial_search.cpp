// The setting MPI_Init fails with, found with as few trials as it can be:
// one trial when MPI_Init starts with every setting in question; when it
// does not and its words name a setting's variable, one without that
// setting; else one without any of them beside one without the first half,
// then one per halving, each without half of what is left in question and
// with everything else; and one with all but the setting found. So at most
// 2 trials for one setting, 3 + ceil(log2 N) for N. Each trial leaves
// settings out of the rest rather than trying a few alone: a setting fails
// MPI_Init in the company it is set in (Open MPI's tcp eager limit fails
// only where the system's parameter file leaves ob1 the one pml).
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
// [low, high) are still in question, the others are in every trial, and
// `text` is what the last failing trial said. It judges the settings of the
// environment and the files, by the names and defaults of the library, and
// counts its trials in `trial`.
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
  Owned<bool> taken;  // the candidates a trial that started held
  char text[FAILURE_TEXT_SIZE];
  // The last trial that started, with [leftFrom, leftTo) left out.
  Reading started;
  int leftFrom = -1;
  int leftTo = -1;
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
    if (search->taken) search->taken.get()[c] = true;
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

// Starts the trial with every candidate but those in [from, to).
void startWithout(Search* search, int from, int to, PendingReading* pending) {
  for (int c = 0; c < search->count; ++c) search->chosen.get()[c] = c < from || c >= to;
  startChosen(search, pending);
}

// Attempts at a trial that fails in other words than the trial before it:
// a loaded machine fails a start of Open MPI now and then for reasons of
// its own.
constexpr int ATTEMPTS = 3;

// Whether `trial` failed in words other than the search's.
bool failsInOtherWords(const Search& search, const Reading& trial) {
  if (!failed(trial)) return false;
  char words[FAILURE_TEXT_SIZE];
  trialFailureText(trial, words, sizeof words);
  return std::strcmp(words, search.text) != 0;
}

// Makes the trial without [from, to), which `trial` holds, again while it
// fails in other words than the search's, up to ATTEMPTS in all.
void retryInOtherWords(Search* search, int from, int to, Reading* trial) {
  for (int attempt = 1; attempt < ATTEMPTS && failsInOtherWords(*search, *trial); ++attempt) {
    releaseReading(trial);
    PendingReading again;
    startWithout(search, from, to, &again);
    finishReadings(&again, 1, trial);
  }
}

// Narrows the search by the trial without the first half, [low, middle):
// when it starts, the setting is in that half, and everything else started
// with it; when it fails, the setting is in the other half.
void narrow(Search* search, int middle, Reading* withoutFirstHalf) {
  if (!failed(*withoutFirstHalf)) {
    markTakenFrom(search, 0, search->low);
    markTakenFrom(search, middle, search->count);
    releaseReading(&search->started);
    search->started = *withoutFirstHalf;
    *withoutFirstHalf = Reading();
    search->leftFrom = search->low;
    search->leftTo = middle;
    search->high = middle;
    return;
  }
  trialFailureText(*withoutFirstHalf, search->text, sizeof search->text);
  search->low = middle;
}

// The setting at `culprit` is the one MPI_Init fails with. The trial with
// all but that setting shows whether MPI_Init takes the others, and what
// they hold after it; when it fails too, those never in a trial that
// started stay unverified.
void judgeWithout(Search* search, int culprit) {
  if (search->leftFrom != culprit || search->leftTo != culprit + 1) {
    releaseReading(&search->started);
    PendingReading pending;
    startWithout(search, culprit, culprit + 1, &pending);
    finishReadings(&pending, 1, &search->started);
    if (failed(search->started)) {
      for (int c = 0; c < search->count; ++c) {
        if (c == culprit || search->taken.get()[c]) continue;
        forCandidate(search, search->candidates[c], [](Setting* setting, char**) {
          setting->status = SettingStatus::UNVERIFIED;
          setting->reason = "was not tried alone: MPI_Init fails for another setting";
        });
      }
      releaseReading(&search->started);
      return;
    }
    markTakenFrom(search, 0, culprit);
    markTakenFrom(search, culprit + 1, search->count);
  }
  judgeStarted(search, search->started);
  releaseReading(&search->started);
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
// one without the first half. False when MPI_Init fails without them too:
// the cause lies elsewhere (no runtime to start, a broken installation),
// and that judges none of the settings, which keep what the tool interface
// showed.
bool firstRound(Search* search, CheckSink& printer) {
  const bool halves = search->high - search->low > 1;
  const int middle = search->low + (search->high - search->low) / 2;
  PendingReading pending[2];
  int started = 0;
  if (halves) startWithout(search, search->low, middle, &pending[started++]);
  startWithout(search, 0, search->count, &pending[started++]);
  Reading trials[2];
  finishReadings(pending, started, trials);
  const Reading& without = trials[started - 1];
  const bool fromSettings = !failed(without);
  if (!fromSettings) {
    char text[FAILURE_TEXT_SIZE];
    trialFailureText(without, text, sizeof text);
    failedWithoutCandidates(text, printer);
  } else if (halves) {
    retryInOtherWords(search, search->low, middle, &trials[0]);
    narrow(search, middle, &trials[0]);
  } else {
    // One setting in question: the trial without it is the one without
    // any, and it started.
    releaseReading(&search->started);
    search->started = trials[started - 1];
    trials[started - 1] = Reading();
    search->leftFrom = 0;
    search->leftTo = 1;
  }
  for (int i = 0; i < started; ++i) releaseReading(&trials[i]);
  return fromSettings;
}

// One trial with every setting in question but the one at `named`: when
// MPI_Init starts, that one is refused with the words that named it, and
// the others are judged by that trial. False when it fails too, in words
// that name the same setting again, or in other words at every attempt.
bool startsWithout(Search* search, int named) {
  Reading rest;
  bool started = false;
  for (int attempt = 0; attempt < ATTEMPTS && !started; ++attempt) {
    if (attempt > 0) releaseReading(&rest);
    PendingReading pending;
    startWithout(search, named, named + 1, &pending);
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
// fails with. A trial that fails in other words than the one before it is
// made again, up to three times, before it narrows the search.
void halve(Search* search, CheckSink& printer) {
  if (!firstRound(search, printer)) return;
  while (search->high - search->low > 1) {
    const int middle = search->low + (search->high - search->low) / 2;
    PendingReading pending;
    startWithout(search, search->low, middle, &pending);
    Reading withoutFirstHalf;
    finishReadings(&pending, 1, &withoutFirstHalf);
    retryInOtherWords(search, search->low, middle, &withoutFirstHalf);
    narrow(search, middle, &withoutFirstHalf);
    releaseReading(&withoutFirstHalf);
  }
  const char* text = search->text;
  forCandidate(search, search->candidates[search->low],
               [text](Setting* setting, char** storage) { refuseWith(storage, setting, text); });
  judgeWithout(search, search->low);
}

}  // namespace

void judgeByTrial(EnvironmentSettings* environment, LibraryReadings* library, FileSettings* lines,
                  Trial* trial, CheckSink& printer) {
  Reading all;
  finishReadings(&trial->all, 1, &all);
  Search search{environment, library, lines, trial, trial->candidates.get(), trial->candidateCount,
                0, trial->candidateCount, Owned<bool>(), Owned<bool>(), "", Reading(), -1, -1};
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
  search.taken.reset(static_cast<bool*>(std::calloc(static_cast<size_t>(search.count) + 1, 1)));
  if (!search.chosen || !search.taken) return;
  // The library's words name the setting it fails with: that one is
  // refused when MPI_Init starts without it, without a search that could
  // blame another. Words that name an innocent one (a line of the
  // library's that named its framework) leave the search to the halving.
  const int named =
      search.count > 1 ? namedCandidate(*environment, *library, *lines, *trial, search.text) : -1;
  if (named >= 0 && startsWithout(&search, named)) return;
  halve(&search, printer);
}
