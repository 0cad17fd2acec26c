// The settings the library refuses: when its opening fails, readings in
// other processes find which settings are to blame.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nevi_info/operations/check/probe.h"
#include "nevi_info/library/mpit/mpit.h"
#include "state.h"

namespace {

// The most specific part of a library's text for a refusal: MPICH's comes
// as an error stack, "Other MPI error, error stack:\nFUNC(LINE): words",
// whose last line, without the place in its sources, says what was wrong.
const char* refusalWords(const char* text) {
  if (text == nullptr) return nullptr;
  const char* line = std::strrchr(text, '\n');
  if (line == nullptr || line[1] == '\0') return text;
  ++line;
  const char* place = std::strstr(line, "): ");
  const char* open = std::strchr(line, '(');
  if (place != nullptr && open != nullptr && open < place) {
    bool digits = place > open + 1;
    for (const char* p = open + 1; p < place; ++p) digits = digits && *p >= '0' && *p <= '9';
    if (digits) return place + 3;
  }
  return line;
}

// Marks refused the entries that reach `variable` (its own name, a prefix
// replaced, or one of the family's other names for it), keeping the
// library's words; how many were marked.
int markEntriesReaching(Check* check, const char* variable, const char* text) {
  int marked = 0;
  const size_t variableLength = std::strlen(variable);
  for (int i = 0; i < check->environment.entries.count; ++i) {
    const char* entry = check->environment.entries.entries[i];
    const size_t length = entryNameLength(entry);
    if (length == 0 || check->environment.refused.get()[i]) continue;
    bool reaches = variableLength == length && std::strncmp(variable, entry, length) == 0;
    const SettingPrefix* prefix = settingPrefixOf(check->environment.entries.family, entry, length);
    if (!reaches && prefix != nullptr) {
      const size_t variablePrefix = std::strlen(prefix->variablePrefix);
      const size_t stem = length - std::strlen(prefix->prefix);
      reaches =
          std::strncmp(variable, prefix->variablePrefix, variablePrefix) == 0 &&
          variableLength == variablePrefix + stem &&
          std::strncmp(variable + variablePrefix, entry + std::strlen(prefix->prefix), stem) == 0;
      const char* other =
          otherNameOf(check->environment.entries.family, entry + std::strlen(prefix->prefix), stem);
      reaches = reaches || (other != nullptr && std::strcmp(other, variable) == 0);
    }
    if (!reaches) continue;
    check->environment.refused.get()[i] = true;
    // The text lives in a reading that the next round replaces.
    const char* words = refusalWords(text);
    check->environment.refusalText.get()[i] = words != nullptr ? strdup(words) : nullptr;
    ++marked;
  }
  return marked;
}

// The entries a search for refused settings may blame: the family's
// settings not blamed yet. With the files' lines searched too, an entry
// that points at other files is no candidate: the readings replace it.
bool isRefusalCandidate(const Check* check, int entry, bool lines = false) {
  const char* text = check->environment.entries.entries[entry];
  if (lines && entryNamesParamFileList(text)) return false;
  return hasFamilyPrefix(check, text) && !check->environment.refused.get()[entry];
}

// A reading the library ended with exit() before it answered for its
// opening (Open MPI does with a parameter file it cannot scan).
bool endedOpening(const Reading& reading) {
  return reading.end == ReadingEnd::EXITED && reading.text == nullptr && reading.detail > 0;
}

struct RefusalContext {
  Check* check;
  CheckSink* printer;
  int signal;  // what the library died of in a reading, or 0
  int status;  // the status it ended a reading with before the opening answered, or 0
  bool lines;  // the files' lines are candidates too, after the entries
};

int refusalReading(const bool* present, void* context) {
  auto* refusal = static_cast<RefusalContext*>(context);
  Check* check = refusal->check;
  Owned<bool> keep = keptWithoutRefused(check);
  if (!keep) return -1;
  int candidate = 0;
  for (int i = 0; i < check->environment.entries.count; ++i) {
    if (isRefusalCandidate(check, i, refusal->lines)) keep.get()[i] = present[candidate++];
  }
  Reading reading;
  PendingReading pending;
  if (refusal->lines) {
    startWithLines(check, keep.get(), present + candidate, &pending);
  } else {
    startWith(check, keep.get(), &pending);
  }
  finishReadings(&pending, 1, &reading);
  // A library that dies of a setting refuses it as surely as one that
  // says so.
  // And so does one that ends the process with exit() before it answered
  // for its opening.
  const bool ended = endedOpening(reading);
  if (ended) refusal->status = reading.detail;
  const bool died = reading.end == ReadingEnd::DIED || ended;
  if (reading.end == ReadingEnd::DIED) refusal->signal = reading.detail;
  const bool answered = reading.end == ReadingEnd::ANSWERED || died;
  if (!answered) reportReadingFailure(check, reading, refusal->printer);
  const int refused = died || reading.opening != 0 ? 1 : 0;
  releaseReading(&reading);
  return answered ? refused : -1;
}

// MPICH stops at the setting it could not read, the last variable it
// declares, and says why: each round marks the entries reaching that
// variable refused and reads the library again without them, until it
// opens. False when a round finds no entry to blame, so that the settings
// must be searched instead.
bool followNamedRefusals(Check* check, const char* culprit, const char* text, CheckSink* printer) {
  for (int round = 0;
       round <= check->environment.entries.count && check->library.readings < MAX_READINGS;
       ++round) {
    if (markEntriesReaching(check, culprit, text) == 0) return false;
    Owned<bool> keep = keptWithoutRefused(check);
    releaseReading(&check->library.base);
    if (!keep || !readWith(check, keep.get(), &check->library.base, printer)) return true;
    if (check->library.base.opening == 0 || check->library.base.count == 0) return true;
    culprit = check->library.base.variables[check->library.base.count - 1].name;
    text = check->library.base.reason;
  }
  // The library still refuses: what it declared stops short of the rest.
  check->library.readingsRanOut = true;
  return true;
}

// Other libraries name no setting: readings with halves of the settings
// find each refused one, and with `lines`, of the parameter files' lines
// too. False when the readings ran out or one gave no answer.
bool searchRefusals(Check* check, CheckSink* printer, bool lines) {
  int entries = 0;
  for (int i = 0; i < check->environment.entries.count; ++i) {
    entries += isRefusalCandidate(check, i, lines) ? 1 : 0;
  }
  // The override file's lines are always read: they are no candidates.
  const int fileLines = lines ? check->lines.files.overrideFrom : 0;
  const int candidates = entries + fileLines;
  Owned<bool> found(static_cast<bool*>(std::calloc(static_cast<size_t>(candidates) + 1, 1)));
  if (!found) return false;
  RefusalContext context{check, printer, check->library.crashed, check->library.exited, lines};
  if (findRefusedSettings(candidates, refusalReading, &context, found.get(),
                          MAX_READINGS - check->library.readings) < 0) {
    check->library.readingsRanOut = check->library.readings >= MAX_READINGS;
    return false;
  }
  char crash[96] = "";
  if (context.signal != 0) {
    std::snprintf(crash, sizeof crash, "the library crashes (SIG%s) while reading its settings",
                  sigabbrev_np(context.signal));
  } else if (context.status != 0) {
    std::snprintf(crash, sizeof crash,
                  "the library ends the process (status %d) while reading its settings",
                  context.status);
  }
  int candidate = 0;
  for (int i = 0; i < check->environment.entries.count; ++i) {
    if (!isRefusalCandidate(check, i, lines)) continue;
    if (!found.get()[candidate++]) continue;
    check->environment.refused.get()[i] = true;
    if (crash[0] != '\0' && check->environment.refusalText.get()[i] == nullptr) {
      check->environment.refusalText.get()[i] = strdup(crash);
    }
  }
  for (int i = 0; i < fileLines; ++i) {
    if (!found.get()[entries + i]) continue;
    check->lines.refused.get()[i] = true;
    if (crash[0] != '\0') check->lines.refusalText.get()[i] = strdup(crash);
  }
  return true;
}

// Whether Open MPI refuses, or dies, even without any of the environment's
// settings: then a line of its parameter files is to blame.
bool refusedByFiles(Check* check) {
  if (!readsParamFiles(check->environment.entries.family)) return false;
  Owned<bool> keep = keptWithoutRefused(check);
  if (!keep) return false;
  for (int i = 0; i < check->environment.entries.count; ++i) {
    if (isRefusalCandidate(check, i)) keep.get()[i] = false;
  }
  Reading without;
  PendingReading pending;
  startWith(check, keep.get(), &pending);
  finishReadings(&pending, 1, &without);
  const bool refuses = without.end == ReadingEnd::DIED || endedOpening(without) ||
                       (without.end == ReadingEnd::ANSWERED && without.opening != 0);
  releaseReading(&without);
  return refuses;
}

// Copies of the files hold their lines only, and leave out what is no line
// (a directory where a file is listed, which Open MPI ends the process on):
// when the copies with every line are taken, no line is to blame, and the
// settings are judged by that reading.
bool judgeByCopies(Check* check) {
  Owned<bool> keep = keptWithoutRefused(check);
  Owned<bool> lines(
      static_cast<bool*>(std::calloc(static_cast<size_t>(check->lines.files.overrideFrom) + 1, 1)));
  if (!keep || !lines) return false;
  std::memset(lines.get(), 1, static_cast<size_t>(check->lines.files.overrideFrom));
  Reading reading;
  PendingReading pending;
  startWithLines(check, keep.get(), lines.get(), &pending);
  finishReadings(&pending, 1, &reading);
  if (reading.end != ReadingEnd::ANSWERED || reading.opening != 0) {
    releaseReading(&reading);
    return false;
  }
  releaseReading(&check->library.base);
  check->library.base = reading;
  return true;
}

// The files' lines could not be searched: the settings are judged by a
// reading without the files, and the check says why.
void judgeWithoutFiles(Check* check, CheckSink* printer) {
  Owned<bool> all = keptWithoutRefused(check);
  releaseReading(&check->library.base);
  if (!all) return;
  PendingReading pending;
  startWith(check, all.get(), &pending, true);
  finishReadings(&pending, 1, &check->library.base);
  Failure failure = makeFailure(FailureKind::READING);
  std::snprintf(failure.text, sizeof failure.text, "%s",
                check->library.base.end == ReadingEnd::ANSWERED && check->library.base.opening == 0
                    ? "without the parameter files shows that the library refuses a line of "
                      "theirs, or dies of it: the settings are judged without the files"
                    : "without any of the environment's settings still refuses: the settings "
                      "are judged as far as the library answers");
  printer->problem(failure);
  check->library.readingFailed = true;
}

}  // namespace

void findRefusals(Check* check, const char* lastDeclared, CheckSink* printer) {
  // The library's text for this process's own refusal, where it may be
  // asked for one; what is kept of it is copied.
  const Failure refusal =
      !diedOpening(check) ? callFailure("MPI_T_init_thread", check->library.opening) : Failure();
  const char* text = refusal.text[0] != '\0' ? refusal.text : nullptr;
  const bool named = namesRefusedVariable(check->environment.entries.family) &&
                     lastDeclared != nullptr &&
                     followNamedRefusals(check, lastDeclared, text, printer);
  if (named) return;
  // A line of Open MPI's parameter files may be to blame as well as an
  // entry: the lines are searched with the entries, by readings of copies
  // of the files without some of them.
  const bool lines = refusedByFiles(check);
  if (lines && !learnParamFiles(check)) {
    judgeWithoutFiles(check, printer);
    return;
  }
  if (lines && judgeByCopies(check)) return;
  if (!searchRefusals(check, printer, lines) && lines) {
    judgeWithoutFiles(check, printer);
    return;
  }
  Owned<bool> keep = keptWithoutRefused(check);
  releaseReading(&check->library.base);
  if (keep) readWith(check, keep.get(), &check->library.base, printer);
}
