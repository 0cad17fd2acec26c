#pragma once

// MPI_Init as the last judge: it takes the settings judged so far and the
// refusals, runs MPI_Init alone (and between two processes) with them, and
// hands on the verdicts it changes: refused with the library's words,
// ignored, misread or ok. Private to the check.

#include "nevi_info/base/memory/owned.h"
#include "nevi_info/library/children/children.h"
#include "nevi_info/model/check_model/check_model.h"
#include "setting.h"

struct Check;

struct Trial {
  // The settings in question (positions in the environment's settings) and
  // the trial with all of them, under way.
  Owned<int> candidates;
  int candidateCount;
  bool asked;    // -init: MPI_Init judges every setting
  bool running;  // the trial with every setting was started beside the readings
  PendingReading all;
  int count;    // trials started so far
  bool passed;  // MPI_Init started with every setting
  // The trial between processes, under the library's launcher: its
  // command before the program, and the trial under way.
  char launcher[4096];
  const char* launch[8];
  PendingReading pair;
};

// MPI_Init as the last judge (trial.cpp)

/// Starts a trial with every entry but what ties the process to a job, the
/// settings the library refuses, and the candidates `chosen` does not
/// mark (`count` of them; none: every setting); under `launch`, the
/// library's launcher, the trial between processes.
void startTrialWith(Check* check, const int* candidates, int count, const bool* chosen,
                    PendingReading* pending, const char* const* launch = nullptr);
/// Starts MPI_Init alone with every setting the tool interface did not
/// refuse, beside the readings; false when no environment setting meets
/// the library, and no trial is made.
bool startFullTrial(Check* check);
/// The settings judged, chooses those in question: every one judged ok or
/// unverified when the full trial runs or `asked` (-init), else those the
/// tool interface could not show taken, for whom the trial starts now.
/// False when no trial runs.
bool prepareTrial(Check* check, bool asked);

/// A trial's candidate (a position in `settings`, or below -1 a parameter
/// file's line) and where its owned text lives.
struct CandidateSlot {
  Setting* setting;
  char** text;
};
CandidateSlot candidateSlot(Check* check, int candidate);
constexpr bool isLineCandidate(int candidate) { return candidate < -1; }

// The setting MPI_Init fails with (trial_search.cpp)

/// Waits for the trial prepareTrial chose; when MPI_Init failed, finds the
/// setting that makes it fail, the one its words name or else by halving,
/// refused with the library's words, and marks those MPI_Init took ok.
void judgeByTrial(Check* check, CheckSink& printer);

// What a trial shows besides starting (after_init.cpp)

/// Judges the candidates by a trial that started: a value the library
/// holds after MPI_Init other than before is ignored (its default) or
/// misread; a notice of the library that it ignores a value, or that two
/// settings exclude each other, names them with its words.
void judgeAfterInit(Check* check, const Reading& trial);
/// The candidate (its position among the candidates) whose variable the
/// words of a failed trial name, the longest name they hold, or -1.
int namedCandidate(Check* check, const char* failure);

// The trial between processes (between.cpp)

/// Starts two processes under the library's launcher with every setting,
/// when a setting can only fail between processes (a transport's
/// selection or interfaces): false when none can, when the check runs
/// inside a job (then the printer hears that it was not tried), or when
/// the library's launcher is not on the environment's PATH.
bool startBetweenTrial(Check* check, CheckSink* printer);
/// Waits for that trial; when it failed and MPI_Init alone started, the
/// setting between processes its words name, or the only one, is refused
/// with them.
void judgeBetween(Check* check, CheckSink& printer);
