#pragma once

// MPI_Init as the last judge: it takes the settings judged so far and the
// refusals, runs MPI_Init alone (and between two processes) with them, and
// hands on the verdicts it changes: refused with the library's words,
// ignored, misread or ok. Private to the check.

#include "nevi_info/base/memory/owned.h"
#include "nevi_info/library/children/children.h"
#include "nevi_info/model/check_model/check_model.h"
#include "setting.h"

struct EnvironmentSettings;
struct FileSettings;
struct LibraryReadings;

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
/// library's launcher, the trial between processes. A trial without some
/// of the files' lines reads copies of the files, kept in `lines`.
void startTrialWith(const EnvironmentSettings& environment, FileSettings* lines,
                    const int* candidates, int count, const bool* chosen, PendingReading* pending,
                    const char* const* launch = nullptr);
/// Starts MPI_Init alone with every setting the tool interface did not
/// refuse, beside the readings; false when no environment setting meets
/// the library, and no trial is made.
bool startFullTrial(const EnvironmentSettings& environment, FileSettings* lines, Trial* trial);
/// The settings judged, chooses those in question: every one judged ok or
/// unverified when the full trial runs or `asked` (-init), else those the
/// tool interface could not show taken, for whom the trial starts now.
/// False when no trial runs.
bool prepareTrial(const EnvironmentSettings& environment, const LibraryReadings& library,
                  FileSettings* lines, Trial* trial, bool asked);

/// A trial's candidate (a position in the environment's settings, or below
/// -1 a parameter file's line) and where its owned text lives.
struct CandidateSlot {
  Setting* setting;
  char** text;
};
CandidateSlot candidateSlot(EnvironmentSettings* environment, FileSettings* lines, int candidate);
/// The setting a trial's candidate stands for, to be read.
const Setting& candidateSetting(const EnvironmentSettings& environment, const FileSettings& lines,
                                int candidate);
constexpr bool isLineCandidate(int candidate) { return candidate < -1; }

// The setting MPI_Init fails with (trial_search.cpp)

/// Waits for the trial prepareTrial chose; when MPI_Init failed, finds the
/// setting that makes it fail, the one its words name or else by halving,
/// refused with the library's words, and marks those MPI_Init took ok. It
/// judges the settings of both the environment and the files, and a trial
/// that could not start is a reading without answer in `library`.
void judgeByTrial(EnvironmentSettings* environment, LibraryReadings* library, FileSettings* lines,
                  Trial* trial, CheckSink& printer);

// What a trial shows besides starting (after_init.cpp)

/// Judges the candidates of `trial` by a trial that started (`started`): a
/// value the library holds after MPI_Init other than before is ignored
/// (its default) or misread; a notice of the library that it ignores a
/// value, or that two settings exclude each other, names them with its
/// words.
void judgeAfterInit(EnvironmentSettings* environment, const LibraryReadings& library,
                    FileSettings* lines, const Trial& trial, const Reading& started);
/// The candidate (its position among the candidates) whose variable the
/// words of a failed trial name, the longest name they hold, or -1.
int namedCandidate(const EnvironmentSettings& environment, const LibraryReadings& library,
                   const FileSettings& lines, const Trial& trial, const char* failure);

// The trial between processes (between.cpp)

/// Starts two processes under the library's launcher with every setting,
/// when a setting can only fail between processes (a transport's
/// selection or interfaces): false when none can, when the check runs
/// inside a job (then the printer hears that it was not tried), or when
/// the library's launcher is not on the environment's PATH.
bool startBetweenTrial(const EnvironmentSettings& environment, const LibraryReadings& library,
                       FileSettings* lines, Trial* trial, CheckSink* printer);
/// Waits for that trial; when it failed and MPI_Init alone started, the
/// setting between processes its words name, or the only one, is refused
/// with them; when they name none, the check cannot pass.
void judgeBetween(EnvironmentSettings* environment, LibraryReadings* library, Trial* trial,
                  CheckSink& printer);
