/*
 * Builds failure records and turns them into a sentence and an exit status. The makers fill a
 * Failure and return it by value; writeFailure then chooses the sentence by kind, handing
 * command-line and job kinds to two local helpers. exitStatus judges the same record separately,
 * so what is printed and what the process returns do not depend on each other. A record keeps
 * pointers for its call, what and subject, and only its text is stored inside, so those strings
 * must outlive it.
 */
#include "nevi_info/base/error/failure.h"

#include <cstdio>

// The other makers start from this one. Whatever is not passed keeps its default: null call and
// subject, code 0 and empty text, which the caller may fill in afterwards.
Failure makeFailure(FailureKind kind, const char* what, long long count) {
  Failure result;
  result.kind = kind;
  result.what = what;
  result.count = count;
  return result;
}

// The call is printed as it stands unless a subject is set later, so one of the two must be
// non-null. The code stays 0, which exitStatus turns into 255.
Failure impossibleCount(const char* call, const char* what, long long count) {
  Failure result = makeFailure(FailureKind::IMPOSSIBLE, what, count);
  result.call = call;
  return result;
}

Failure wrongLength(const char* what, long long count, long long expected) {
  Failure result = makeFailure(FailureKind::WRONG_LENGTH, what, count);
  result.expected = expected;
  return result;
}

namespace {

// A rejected command line, in the words its usage text goes with.
void writeCommandLineFailure(std::FILE* stream, const Failure& failure, const char* what) {
  // A kind needs a case here and a label in writeFailure's switch; with either one absent, nothing
  // is written for it.
  switch (failure.kind) {
    case FailureKind::UNKNOWN_OPTION:
      std::fprintf(stream, "Unrecognized command line argument \"%s\"", what);
      break;
    case FailureKind::MISSING_WORD:
      std::fprintf(stream, "Option \"%s\" needs a word to search for", what);
      break;
    case FailureKind::NOT_COMBINED:
      std::fprintf(stream, "Option \"%s\" cannot be combined with -c", what);
      break;
    case FailureKind::NOT_WITH_RANKS:
      std::fprintf(stream, "Option \"-ranks\" cannot be combined with \"%s\"", what);
      break;
    case FailureKind::ONLY_WITH_CHECK:
      std::fprintf(stream, "Option \"%s\" is only for -check", what);
      break;
    case FailureKind::MISSING_FILE:
      std::fprintf(stream, "Option \"%s\" needs a snapshot file", what);
      break;
    case FailureKind::MISSING_PROGRAM:
      std::fprintf(stream, "Option \"%s\" needs a program to run", what);
      break;
    case FailureKind::NOT_TOGETHER:
      // The subject holds the second option and gets no replacement for null, unlike what, so it
      // must be set for this kind.
      std::fprintf(stream, "Option \"%s\" cannot be combined with \"%s\"", what, failure.subject);
      break;
    case FailureKind::TOO_LONG:
      std::fprintf(stream, "Value of option \"%s\" is longer than %lld characters", what,
                   failure.count);
      break;
    default:
      break;
  }
}

// What one process of a job says: it begins with the program's name, since
// every process of the job may write to the same terminal.
void writeJobFailure(std::FILE* stream, const Failure& failure, const char* what) {
  switch (failure.kind) {
    case FailureKind::JOB:
      // The count is the rank: count 3 with code 5 begins "nevi_info: rank 3: " and ends with "
      // (error 5)".
      std::fprintf(stream, "nevi_info: rank %lld: %s", failure.count, what);
      if (failure.code != 0) std::fprintf(stream, " (error %d)", failure.code);
      break;
    case FailureKind::START_TIMEOUT:
      std::fprintf(stream,
                   "nevi_info: MPI_Init_thread has not returned after %lld s: another process "
                   "of the job may have failed to start",
                   failure.count);
      break;
    case FailureKind::JOB_APART:
      // The count appears twice, as the announced number and as the entry's value: 4 processes
      // under an entry X read "4 processes (X=4)".
      std::fprintf(stream, "nevi_info: the launcher announced %lld processes (%s=%lld), but ",
                   failure.count, what, failure.count);
      // Both branches supply only the subject of the clause, which the following print completes
      // with the size of the job that started.
      if (failure.subject != nullptr) {
        std::fprintf(stream, "%s, which this nevi_info uses,", failure.subject);
      } else {
        std::fputs("the MPI library this nevi_info uses", stream);
      }
      std::fprintf(stream, " started a job of %lld: %s", failure.expected, failure.text);
      break;
    default:
      break;
  }
}

}  // namespace

void writeFailure(std::FILE* stream, const Failure& failure) {
  // Passing null for %s is undefined, so an absent what becomes an empty string before any case or
  // helper prints it.
  const char* what = failure.what != nullptr ? failure.what : "";
  switch (failure.kind) {
    case FailureKind::CALL:
      std::fprintf(stream, "%s failed with error %d", failure.call, failure.code);
      if (failure.text[0] != '\0') std::fprintf(stream, ": %s", failure.text);
      break;
    case FailureKind::IMPOSSIBLE:
      // A record named as subject takes precedence over the call.
      if (failure.subject != nullptr) {
        std::fprintf(stream, "%s reports an impossible %s: %lld", failure.subject, what,
                     failure.count);
      } else {
        std::fprintf(stream, "%s reported an impossible %s: %lld", failure.call, what,
                     failure.count);
      }
      break;
    case FailureKind::NO_MEMORY:
      std::fprintf(stream, "Cannot allocate %s for %lld %s", what, failure.count,
                   failure.subject != nullptr ? failure.subject : "items");
      break;
    case FailureKind::WRONG_LENGTH:
      std::fprintf(stream, "Incorrect return value for %s = %lld, should = %lld", what,
                   failure.count, failure.expected);
      break;
    case FailureKind::READING:
      std::fprintf(stream, "A reading of the library %s", failure.text);
      break;
    case FailureKind::PARAM_FILE:
      // With count 0 the whole file is at fault, so there is no line to quote and the text is left
      // out.
      if (failure.count > 0) {
        std::fprintf(stream, "%s:%lld: %s, nothing set: %s", failure.what, failure.count,
                     failure.subject, failure.text);
      } else {
        std::fprintf(stream, "%s: cannot be read: %s", failure.what, failure.subject);
      }
      break;
    case FailureKind::PARTIAL:
      std::fputs(
          "The library refused the opening of its tool interface: it may have declared "
          "only some of its variables",
          stream);
      break;
    case FailureKind::UNKNOWN_OPTION:
    case FailureKind::MISSING_WORD:
    case FailureKind::NOT_COMBINED:
    case FailureKind::NOT_WITH_RANKS:
    case FailureKind::ONLY_WITH_CHECK:
    case FailureKind::MISSING_FILE:
    case FailureKind::MISSING_PROGRAM:
    case FailureKind::NOT_TOGETHER:
    case FailureKind::TOO_LONG:
      writeCommandLineFailure(stream, failure, what);
      break;
    case FailureKind::JOB:
    case FailureKind::START_TIMEOUT:
    case FailureKind::JOB_APART:
      writeJobFailure(stream, failure, what);
      break;
    case FailureKind::SNAPSHOT:
      // Here count is a line and expected a column: 12 and 5 print as ":12:5: " after the file's
      // name.
      if (failure.count == 0) {
        std::fprintf(stream, "%s: %s", what, failure.subject);
      } else {
        std::fprintf(stream, "%s:%lld:%lld: %s", what, failure.count, failure.expected,
                     failure.subject);
      }
      break;
    default:
      break;
  }
}

int exitStatus(const Failure& failure) {
  switch (failure.kind) {
    case FailureKind::NONE:
    // A wrong length is reported, yet the run still counts as a success.
    case FailureKind::WRONG_LENGTH:
      return 0;
    case FailureKind::FINDINGS:
    // These kinds return before the code is looked at, so a code stored with them does not change
    // the status.
    case FailureKind::JOB_APART:
      return 1;
    default:
      break;
  }
  // Zero must be handled before the test below, which would otherwise take it for a multiple of
  // 256 and return 1. So code 0 gives 255, 13 gives 13 and 512 gives 1.
  if (failure.code == 0) return 255;
  // A code that is a multiple of 256 would reach the shell as 0, which
  // reads as success.
  return (failure.code & 0xff) == 0 ? 1 : failure.code;
}
