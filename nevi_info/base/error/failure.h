#pragma once

#include <cstdio>

// The one value every layer hands back up when something went wrong, so
// that "not found", "a count that cannot be right" and "out of memory" are
// told apart by their kind and never by a special number. A printer turns it
// into text in one place; the exit status follows from it.

/// Room for the library's own text for an error code; a longer text is cut.
constexpr int FAILURE_TEXT_SIZE = 256;

enum class FailureKind : unsigned char {
  NONE,            // nothing went wrong
  CALL,            // `call` returned the error `code`
  IMPOSSIBLE,      // `call` reported `count` as `what`, which cannot be right
  NO_MEMORY,       // `what` could not be allocated for `count` of `subject`
  NOT_FOUND,       // the name asked for is not there (`code` when a call said so)
  NO_MATCH,        // a search matched nothing; `count` match with option `what`
  WRONG_LENGTH,    // the library reported `count` as `what`, which should be `expected`
  FINDINGS,        // a check ran and found problems
  READING,         // a reading of the library in another process gave no answer: `text` says how
  PARTIAL,         // the library refused the opening: what it declared may be partial
  PARAM_FILE,      // line `count` of the parameter file `what` (0: the whole file) sets
                   // nothing: `subject` says why, `text` holds the line
  UNKNOWN_OPTION,  // the command-line argument `what` is no option
  MISSING_WORD,    // option `what` needs a word
  TOO_LONG,        // the value of option `what` is longer than `count` characters
  NOT_COMBINED,    // option `what` cannot be given with -c
  NOT_WITH_RANKS,  // option `what` was given with -ranks, which takes none but -json and -snapshot
  ONLY_WITH_CHECK,  // option `what` says how -check judges, and -check was not given
  NOT_TOGETHER,    // options `what` and `subject` ask for two operations that exclude each other
  MISSING_FILE,    // option `what` needs a file
  MISSING_PROGRAM,  // option `what` needs a program to run
  JOB,             // process `count` of a job cannot go on with the others: `what` says why,
                   // `code` is the error of the call that failed, or 0
  START_TIMEOUT,   // MPI_Init_thread had not returned after `count` seconds
  JOB_APART,       // the launcher announced `count` processes in the entry `what`, and MPI's
                   // job holds `expected`: `subject` names the library, or is null, and
                   // `text` says how to start its processes as one job
  SNAPSHOT,        // the file `what` is no snapshot: `subject` says what was expected at
                   // line `count`, column `expected` (line 0: the whole file); `code` is
                   // the status of a failed reading of the library, or 0
};

struct [[nodiscard]] Failure {
  FailureKind kind = FailureKind::NONE;
  const char* call = nullptr;     // the library call that failed or reported, or null
  int code = 0;                   // the library's error code, or 0 when it gave none
  long long count = 0;            // the number the kind speaks of
  long long expected = 0;         // WRONG_LENGTH: what the length should be
  const char* what = nullptr;     // the thing the kind speaks of, as text
  const char* subject = nullptr;  // IMPOSSIBLE: the record holding the count, named
                                  // instead of the call; NO_MEMORY: what is counted
  char text[FAILURE_TEXT_SIZE];   // the library's own text for `code`, or empty

  Failure() { text[0] = '\0'; }
  explicit operator bool() const { return kind != FailureKind::NONE; }
};

/// A failure of `kind` with the texts and numbers it speaks of.
Failure makeFailure(FailureKind kind, const char* what = nullptr, long long count = 0);

/// `call` reported a count that cannot be right.
Failure impossibleCount(const char* call, const char* what, long long count);

/// `what` reported by the library as `count` characters, where `expected`.
Failure wrongLength(const char* what, long long count, long long expected);

/// Writes the failure's sentence to `stream`, without a newline: "CALL
/// failed with error CODE" (and ": TEXT" when the library explained the
/// code), the impossible count, the allocation, the wrong length or the
/// rejected command line, which is echoed whole. What one process of a job
/// says (JOB, START_TIMEOUT, JOB_APART) begins with the program's name, since every
/// process of the job may write to the same terminal. The kinds whose words
/// depend on the operation (NOT_FOUND, NO_MATCH, FINDINGS) are written by
/// their printer and write nothing here.
void writeFailure(std::FILE* stream, const Failure& failure);

/// The exit status of a run that ended with `failure`: 0 for none, 1 for a
/// check's findings and for a job that fell apart, the library's code when it gave one (1 for a code the
/// shell would read as 0), else 255.
int exitStatus(const Failure& failure);
