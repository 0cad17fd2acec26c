#pragma once

// Readings of the library in other processes: this program started again,
// with an environment the caller chooses, opens the tool interface, reads
// every variable's value and hands back what it saw. A library reads its
// settings once per process, so asking what it would hold without some of
// them takes a new process; and a library that dies on a setting takes only
// that process with it.

#include <sys/types.h>

#include <cstddef>
#include <cstdio>

#include "nevi_info/base/error/failure.h"

/// How a reading ended.
enum class ReadingEnd {
  ANSWERED,     // the whole answer arrived
  NOT_STARTED,  // the process could not be started: `detail` is the errno
  DIED,         // a signal ended it (the library aborted): `detail` is the signal
  EXITED,       // it ended before answering fully: `detail` is its exit status
  GARBLED,      // its answer was not in the reading format
  HUNG,         // a trial had not ended after TRIAL_SECONDS and was ended
};

/// One variable as a reading saw it. `value` is its text as -values prints
/// it, or null when the reading could not give one.
/// What kind of variable a reading saw: a text (MPI_CHAR), which the
/// tool interface shows as held whether or not MPI_Init can use it, and of
/// those a selection of a framework's components.
enum class ReadKind : char { OTHER = '=', TEXT = '~', SELECTION = '^' };

struct ReadVariable {
  const char* name;
  const char* value;
  ReadKind kind;
};

/// What one reading found. `variables` are in the library's index order;
/// every text lives in the reading and is released with it.
struct Reading {
  ReadingEnd end = ReadingEnd::NOT_STARTED;
  int detail = 0;
  int opening = 0;               // MPI_T_init_thread's result in that process
  const char* reason = nullptr;  // the library's text for a refused opening, where it gives one
  ReadVariable* variables = nullptr;
  int count = 0;
  char* text = nullptr;  // the answer as received, decoded in place
  /// A trial's standard output and error as written (at most
  /// TRIAL_MESSAGE_SIZE bytes, NUL-terminated), or null: what the library
  /// said while MPI_Init ran, its reasons when it failed. A trial's
  /// `variables` are the values after MPI_Init.
  char* message = nullptr;
};

void releaseReading(Reading* reading);

/// How a reading that gave no answer ended, as a READING failure.
Failure readingFailure(const Reading& reading);

/// The variable named `name` in a reading, or null.
const ReadVariable* findReadVariable(const Reading& reading, const char* name);

/// Bytes taken from a child as they come.
struct Received {
  char* data = nullptr;
  size_t size = 0;
  size_t capacity = 0;
  size_t limit = 0;  // 0: none; beyond it the rest is dropped
};

/// A reading under way.
struct PendingReading {
  pid_t pid = -1;
  int fd = -1;
  int startError = 0;
  Received answer;
  // A trial's standard error, and when it is ended as hung (milliseconds
  // of the monotonic clock; 0 for a reading, which is never ended).
  int errorFd = -1;
  Received error;
  long long deadline = 0;
  bool trial = false;
  bool pair = false;  // the trial between processes, under a launcher
};

/// Starts this program again (never through a shell) in its reading mode,
/// with `environment` (a NULL-terminated array of "NAME=VALUE" entries) and
/// the mark of that mode added. A failure to start is kept for
/// `finishReadings`.
void startReading(const char* const* environment, PendingReading* pending);

/// The MPI_Init trial: this program started again (in its own process
/// group, never through a shell) to call MPI_Init and MPI_Finalize as a
/// single process with `environment` alone, from which the caller has
/// removed what would tie it to a surrounding job (isJobEntry). Its
/// standard output and error are kept as the reading's `message`. It ends as ANSWERED
/// when MPI_Init and MPI_Finalize succeeded, EXITED or DIED as the library
/// ended it, or HUNG when it had not ended after TRIAL_SECONDS: then it is
/// killed with the processes it started.
void startTrial(const char* const* environment, PendingReading* pending);

/// The trial between processes: the library's launcher, `launch` (its
/// path and arguments before the program, NULL-terminated), starting this
/// program in the mode that sends one message each way between two
/// processes, with `environment` alone (from which the caller has removed
/// what would tie it to a surrounding job). Its launcher's output and
/// error are kept as the reading's `message`; it ends as ANSWERED when the
/// launcher ended with status 0, else as a trial does.
void startPairTrial(const char* const* launch, const char* const* environment,
                    PendingReading* pending);

/// How long a trial may take: Open MPI starts a runtime daemon for a
/// process without a launcher, which takes seconds on a busy machine.
constexpr int TRIAL_SECONDS = 30;

/// The part of a trial's standard error that is kept.
constexpr size_t TRIAL_MESSAGE_SIZE = size_t{64} * 1024;

/// Starts a reading with those of the `count` entries of `environment`
/// whose `keep[i]` is set, then the entries of `extra` (NULL-terminated, or
/// null).
void startReadingWith(const char* const* environment, int count, const bool* keep,
                      const char* const* extra, PendingReading* pending);

/// Ends a trial that is no longer wanted, with every process it started,
/// and collects it.
void abandonTrial(PendingReading* pending);

/// Waits for every pending reading, taking their answers as they come so
/// that none waits on a full pipe, and decodes each into `readings[i]`.
void finishReadings(PendingReading* pending, int count, Reading* readings);

/// Whether this process was started as a reading: the mark in the
/// environment and the argument vector agree.
bool isReadingProcess(int argc, const char* const* argv);

/// Whether this process was started as a trial, marked as a reading is.
bool isTrialProcess(int argc, const char* const* argv);

/// Whether this process was started as one of the trial between
/// processes, marked as a reading is.
bool isPairProcess(int argc, const char* const* argv);

/// The descriptor a trial writes its answer on: neither of the streams the
/// library writes its own words to, which the trial's `message` keeps.
constexpr int TRIAL_ANSWER_FD = 3;

/// The end of a trial's answer, written by the process in the trial mode
/// once MPI_Init and MPI_Finalize returned: 0, or the error of the one that
/// failed. Between MPI_Init and MPI_Finalize the process writes every
/// variable's value as a reading does (writeReadingOpening ...).
void writeTrialAnswer(std::FILE* out, int result);

/// Decodes a trial's answer (exposed for its tests), taking ownership of
/// `text` (`size` bytes, from malloc): the values after MPI_Init into
/// `reading` when a whole reading came before the last line, and returns
/// that line's result, or -1 when the answer does not end in one.
int decodeTrialAnswer(char* text, size_t size, Reading* reading);

/// The answer of a reading, written by the process in the reading mode:
/// the opening's result and the library's text for it (or null), each
/// variable's name and value text (null: no value), then the count.
void writeReadingOpening(std::FILE* out, int opening, const char* reason);
void writeReadingVariable(std::FILE* out, const char* name, const char* value,
                          ReadKind kind = ReadKind::OTHER);
void writeReadingEnd(std::FILE* out, int count);

/// Decodes an answer in the reading format (exposed for its tests). Takes
/// ownership of `text` (`size` bytes, from malloc). False when garbled.
bool decodeReading(char* text, size_t size, Reading* reading);
