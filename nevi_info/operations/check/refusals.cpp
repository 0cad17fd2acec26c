// The settings the library refuses: when its opening fails, readings in
// other processes find which settings are to blame.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nevi_info/operations/check/probe.h"
#include "nevi_info/library/mpit/mpit.h"
#include "environment_settings.h"
#include "file_settings.h"
#include "library_readings.h"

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
int markEntriesReaching(EnvironmentSettings* environment, const char* variable, const char* text) {
  int marked = 0;
  const size_t variableLength = std::strlen(variable);
  const LibraryFamily family = environment->entries.family;
  for (int i = 0; i < environment->entries.count; ++i) {
    const char* entry = environment->entries.entries[i];
    const size_t length = entryNameLength(entry);
    if (length == 0 || environment->refused.get()[i]) continue;
    bool reaches = variableLength == length && std::strncmp(variable, entry, length) == 0;
    const SettingPrefix* prefix = settingPrefixOf(family, entry, length);
    if (!reaches && prefix != nullptr) {
      const size_t variablePrefix = std::strlen(prefix->variablePrefix);
      const size_t stem = length - std::strlen(prefix->prefix);
      reaches =
          std::strncmp(variable, prefix->variablePrefix, variablePrefix) == 0 &&
          variableLength == variablePrefix + stem &&
          std::strncmp(variable + variablePrefix, entry + std::strlen(prefix->prefix), stem) == 0;
      const char* other = otherNameOf(family, entry + std::strlen(prefix->prefix), stem);
      reaches = reaches || (other != nullptr && std::strcmp(other, variable) == 0);
    }
    if (!reaches) continue;
    environment->refused.get()[i] = true;
    // The text lives in a reading that the next round replaces.
    const char* words = refusalWords(text);
    environment->refusalText.get()[i] = words != nullptr ? strdup(words) : nullptr;
    ++marked;
  }
  return marked;
}

// The entries a search for refused settings may blame: the family's
// settings not blamed yet. With the files' lines searched too, an entry
// that points at other files is no candidate: the readings replace it.
bool isRefusalCandidate(const EnvironmentSettings& environment, int entry, bool withLines = false) {
  const char* text = environment.entries.entries[entry];
  if (withLines && entryNamesParamFileList(text)) return false;
  return hasFamilyPrefix(environment.entries.family, text) && !environment.refused.get()[entry];
}

// A reading the library ended with exit() before it answered for its
// opening (Open MPI does with a parameter file it cannot scan).
bool endedOpening(const Reading& reading) {
  return reading.end == ReadingEnd::EXITED && reading.text == nullptr && reading.detail > 0;
}

// The readings of a search count in `library`; they leave the files'
// lines out through copies kept in `lines`.
struct RefusalContext {
  const EnvironmentSettings* environment;
  LibraryReadings* library;
  FileSettings* lines;
  CheckSink* printer;
  int signal;      // what the library died of in a reading, or 0
  int status;      // the status it ended a reading with before the opening answered, or 0
  bool withLines;  // the files' lines are candidates too, after the entries
};

int refusalReading(const bool* present, void* context) {
  auto* refusal = static_cast<RefusalContext*>(context);
  const EnvironmentSettings& environment = *refusal->environment;
  Owned<bool> keep = keptWithoutRefused(environment);
  if (!keep) return -1;
  int candidate = 0;
  for (int i = 0; i < environment.entries.count; ++i) {
    if (isRefusalCandidate(environment, i, refusal->withLines)) {
      keep.get()[i] = present[candidate++];
    }
  }
  Reading reading;
  PendingReading pending;
  if (refusal->withLines) {
    startWithLines(environment, refusal->library, refusal->lines, keep.get(), present + candidate,
                   &pending);
  } else {
    startWith(environment, refusal->library, refusal->lines, keep.get(), &pending);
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
  if (!answered) reportReadingFailure(refusal->library, reading, refusal->printer);
  const int refused = died || reading.opening != 0 ? 1 : 0;
  releaseReading(&reading);
  return answered ? refused : -1;
}

// MPICH stops at the setting it could not read, the last variable it
// declares, and says why: each round marks the entries reaching that
// variable refused and reads the library again without them, until it
// opens. False when a round finds no entry to blame, so that the settings
// must be searched instead.
bool followNamedRefusals(EnvironmentSettings* environment, LibraryReadings* library,
                         FileSettings* lines, const char* culprit, const char* text,
                         CheckSink* printer) {
  Reading& base = library->base;
  for (int round = 0; round <= environment->entries.count && library->readings < MAX_READINGS;
       ++round) {
    if (markEntriesReaching(environment, culprit, text) == 0) return false;
    Owned<bool> keep = keptWithoutRefused(*environment);
    releaseReading(&base);
    if (!keep || !readWith(*environment, library, lines, keep.get(), &base, printer)) return true;
    if (base.opening == 0 || base.count == 0) return true;
    culprit = base.variables[base.count - 1].name;
    text = base.reason;
  }
  // The library still refuses: what it declared stops short of the rest.
  library->readingsRanOut = true;
  return true;
}

// Other libraries name no setting: readings with halves of the settings
// find each refused one, and with `lines`, of the parameter files' lines
// too. False when the readings ran out or one gave no answer.
bool searchRefusals(EnvironmentSettings* environment, LibraryReadings* library, FileSettings* lines,
                    CheckSink* printer, bool withLines) {
  int entries = 0;
  for (int i = 0; i < environment->entries.count; ++i) {
    entries += isRefusalCandidate(*environment, i, withLines) ? 1 : 0;
  }
  // The override file's lines are always read: they are no candidates.
  const int fileLines = withLines ? lines->files.overrideFrom : 0;
  const int candidates = entries + fileLines;
  Owned<bool> found(static_cast<bool*>(std::calloc(static_cast<size_t>(candidates) + 1, 1)));
  if (!found) return false;
  RefusalContext context{environment,      library,         lines,    printer,
                         library->crashed, library->exited, withLines};
  if (findRefusedSettings(candidates, refusalReading, &context, found.get(),
                          MAX_READINGS - library->readings) < 0) {
    library->readingsRanOut = library->readings >= MAX_READINGS;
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
  for (int i = 0; i < environment->entries.count; ++i) {
    if (!isRefusalCandidate(*environment, i, withLines)) continue;
    if (!found.get()[candidate++]) continue;
    environment->refused.get()[i] = true;
    if (crash[0] != '\0' && environment->refusalText.get()[i] == nullptr) {
      environment->refusalText.get()[i] = strdup(crash);
    }
  }
  for (int i = 0; i < fileLines; ++i) {
    if (!found.get()[entries + i]) continue;
    lines->refused.get()[i] = true;
    if (crash[0] != '\0') lines->refusalText.get()[i] = strdup(crash);
  }
  return true;
}

// Whether Open MPI refuses, or dies, even without any of the environment's
// settings: then a line of its parameter files is to blame.
bool refusedByFiles(const EnvironmentSettings& environment, LibraryReadings* library,
                    FileSettings* lines) {
  if (!readsParamFiles(environment.entries.family)) return false;
  Owned<bool> keep = keptWithoutRefused(environment);
  if (!keep) return false;
  for (int i = 0; i < environment.entries.count; ++i) {
    if (isRefusalCandidate(environment, i)) keep.get()[i] = false;
  }
  Reading without;
  PendingReading pending;
  startWith(environment, library, lines, keep.get(), &pending);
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
bool judgeByCopies(const EnvironmentSettings& environment, LibraryReadings* library,
                   FileSettings* lines) {
  const auto listed = static_cast<size_t>(lines->files.overrideFrom);
  Owned<bool> keep = keptWithoutRefused(environment);
  Owned<bool> everyLine(static_cast<bool*>(std::calloc(listed + 1, 1)));
  if (!keep || !everyLine) return false;
  std::memset(everyLine.get(), 1, listed);
  Reading reading;
  PendingReading pending;
  startWithLines(environment, library, lines, keep.get(), everyLine.get(), &pending);
  finishReadings(&pending, 1, &reading);
  if (reading.end != ReadingEnd::ANSWERED || reading.opening != 0) {
    releaseReading(&reading);
    return false;
  }
  releaseReading(&library->base);
  library->base = reading;
  return true;
}

// The files' lines could not be searched: the settings are judged by a
// reading without the files, and the check says why.
void judgeWithoutFiles(const EnvironmentSettings& environment, LibraryReadings* library,
                       FileSettings* lines, CheckSink* printer) {
  Owned<bool> all = keptWithoutRefused(environment);
  releaseReading(&library->base);
  if (!all) return;
  PendingReading pending;
  startWith(environment, library, lines, all.get(), &pending, true);
  finishReadings(&pending, 1, &library->base);
  Failure failure = makeFailure(FailureKind::READING);
  std::snprintf(failure.text, sizeof failure.text, "%s",
                library->base.end == ReadingEnd::ANSWERED && library->base.opening == 0
                    ? "without the parameter files shows that the library refuses a line of "
                      "theirs, or dies of it: the settings are judged without the files"
                    : "without any of the environment's settings still refuses: the settings "
                      "are judged as far as the library answers");
  printer->problem(failure);
  library->readingFailed = true;
}

}  // namespace

void findRefusals(EnvironmentSettings* environment, LibraryReadings* library, FileSettings* lines,
                  const char* lastDeclared, CheckSink* printer) {
  // The library's text for this process's own refusal, where it may be
  // asked for one; what is kept of it is copied.
  const Failure refusal =
      !diedOpening(*library) ? callFailure("MPI_T_init_thread", library->opening) : Failure();
  const char* text = refusal.text[0] != '\0' ? refusal.text : nullptr;
  const bool named = namesRefusedVariable(environment->entries.family) && lastDeclared != nullptr &&
                     followNamedRefusals(environment, library, lines, lastDeclared, text, printer);
  if (named) return;
  // A line of Open MPI's parameter files may be to blame as well as an
  // entry: the lines are searched with the entries, by readings of copies
  // of the files without some of them.
  const bool withLines = refusedByFiles(*environment, library, lines);
  if (withLines && !learnParamFiles(*environment, library, lines)) {
    judgeWithoutFiles(*environment, library, lines, printer);
    return;
  }
  if (withLines && judgeByCopies(*environment, library, lines)) return;
  if (!searchRefusals(environment, library, lines, printer, withLines) && withLines) {
    judgeWithoutFiles(*environment, library, lines, printer);
    return;
  }
  Owned<bool> keep = keptWithoutRefused(*environment);
  releaseReading(&library->base);
  if (keep) readWith(*environment, library, lines, keep.get(), &library->base, printer);
}
