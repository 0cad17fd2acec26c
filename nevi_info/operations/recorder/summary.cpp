/*
 * Renders what the first process knows of a recorded job in two forms: a JSON member for the job
 * snapshot and a few lines of text on a stream. writeSummary prints the opening line itself, then
 * lets the three section writers print and end their own lines in a fixed order. Both forms look
 * names up by position in the text store of the object that holds them, so a position is good only
 * with its own object. The JSON keeps variables that are zero, while the text leaves them out.
 */
#include "nevi_info/operations/recorder/summary.h"

#include <mpi.h>

#include <cstring>

#include "nevi_info/output/printers/ranks_text.h"

namespace {

// Names listed on one line of the summary before the rest are counted.
constexpr std::size_t LISTED_NAMES = 8;

// Only a count of exactly 1 takes the singular, so zero reads as "0 hosts".
const char* plural(long long count, const char* one, const char* many) {
  return count == 1 ? one : many;
}

// Writes one finding without separator or line end, which are left to writeDifferences.
// `finding.name` is looked up only for a variable or a setting, since the other two kinds have
// fixed wording.
void writeFinding(std::FILE* err, const JobReport& report, const Finding& finding) {
  switch (finding.kind) {
    case FindingKind::LIBRARY:
      std::fputs("the library's version", err);
      break;
    case FindingKind::FAILURE:
      std::fputs("what could not be read", err);
      break;
    case FindingKind::VARIABLE:
      std::fputs(report.texts.at(finding.name), err);
      break;
    case FindingKind::SETTING:
      std::fprintf(err, "the setting %s", report.texts.at(finding.name));
      break;
  }
  std::fprintf(err, " (%zu values)", finding.holderCount);
}

void writeSettings(std::FILE* err, const ProcessReadings& own) {
  const std::size_t count = own.settings.size();
  if (count == 0) {
    std::fputs("nevi_info: record: no settings in the first process's environment\n", err);
    return;
  }
  std::fprintf(err, "nevi_info: record: %zu %s", count,
               plural(static_cast<long long>(count), "setting", "settings"));
  // The colon goes before the first setting and a comma before each later one, so the line needs
  // no trimming at its end.
  for (std::size_t i = 0; i < count && i < LISTED_NAMES; ++i) {
    std::fprintf(err, "%s %s=%s", i == 0 ? ":" : ",", own.texts.at(own.settings[i].name),
                 own.texts.at(own.settings[i].value));
  }
  // The check also guards the unsigned subtraction: 10 settings give "and 2 more", but 3 would
  // wrap to a huge number.
  if (count > LISTED_NAMES) std::fprintf(err, ", and %zu more", count - LISTED_NAMES);
  std::fputc('\n', err);
}

void writeDifferences(std::FILE* err, const JobReport& report) {
  if (report.findings.empty()) {
    std::fprintf(err, "nevi_info: record: every process reads alike\n");
    return;
  }
  std::fprintf(err, "nevi_info: record: differs between groups:");
  for (std::size_t i = 0; i < report.findings.size() && i < LISTED_NAMES; ++i) {
    std::fputs(i == 0 ? " " : ", ", err);
    writeFinding(err, report, report.findings[i]);
  }
  if (report.findings.size() > LISTED_NAMES) {
    std::fprintf(err, ", and %zu more", report.findings.size() - LISTED_NAMES);
  }
  std::fputc('\n', err);
}

// `shown` picks between the heading and a comma, and after the loop tells whether a line was begun
// and still needs its end.
void writeTotals(std::FILE* err, const PerformanceTotals& totals) {
  std::size_t shown = 0;
  for (const PerformanceTotal& total : totals.totals) {
    // All three must be zero to skip a variable: readings of -3 and 3 sum to 0 but are still worth
    // showing.
    if (total.sum == 0 && total.least == 0 && total.greatest == 0) continue;
    // Seventeen significant digits are enough to restore a double exactly, and whole values still
    // print short, as "15".
    std::fprintf(err, "%s %s %.17g (least %.17g, most %.17g)",
                 shown == 0 ? "nevi_info: record: performance variables not zero, summed over "
                              "the processes:"
                            : ",",
                 totals.texts.at(total.name), total.sum, total.least, total.greatest);
    ++shown;
  }
  if (totals.totals.empty()) {
    std::fputs("nevi_info: record: no performance variables could be read\n", err);
    return;
  }
  if (shown == 0) {
    std::fprintf(err, "nevi_info: record: %zu performance %s read, all zero\n",
                 totals.totals.size(),
                 plural(static_cast<long long>(totals.totals.size()), "variable", "variables"));
    return;
  }
  std::fputc('\n', err);
}

}  // namespace

// A level that matches none of the four, such as the -1 RecordFacts starts with, reads "unknown".
const char* threadLevelName(int level) {
  switch (level) {
    case MPI_THREAD_SINGLE:
      return "MPI_THREAD_SINGLE";
    case MPI_THREAD_FUNNELED:
      return "MPI_THREAD_FUNNELED";
    case MPI_THREAD_SERIALIZED:
      return "MPI_THREAD_SERIALIZED";
    case MPI_THREAD_MULTIPLE:
      return "MPI_THREAD_MULTIPLE";
    default:
      return "unknown";
  }
}

// The caller must have an object open in `json` and `facts.totals` set. `facts.path` is not used
// here: the recorder learns it only once this document is written.
void writeRecordMember(JsonWriter& json, const RecordFacts& facts) {
  json.key("record");
  json.beginObject();
  json.key("thread_level");
  json.string(threadLevelName(facts.threadLevel));
  json.key("performance_variables");
  json.beginArray();
  for (const PerformanceTotal& total : facts.totals->totals) {
    json.lineBreak();
    json.beginObject();
    json.key("name");
    json.string(facts.totals->texts.at(total.name));
    json.key("sum");
    json.real(total.sum);
    json.key("min");
    json.real(total.least);
    json.key("max");
    json.real(total.greatest);
    json.key("processes");
    json.integer(total.processes);
    json.endObject();
  }
  json.endArray();
  json.endObject();
}

// `facts.own` and `facts.totals` must be set, as both are dereferenced unchecked. A null
// `facts.path` only drops the last line.
void writeSummary(std::FILE* err, const JobReport& report, const RecordFacts& facts) {
  std::fprintf(err, "nevi_info: record: %lld %s on %zu %s in %zu %s: ", report.processes,
               plural(report.processes, "process", "processes"), report.hosts,
               plural(static_cast<long long>(report.hosts), "host", "hosts"), report.groups,
               plural(static_cast<long long>(report.groups), "group", "groups"));
  // Sized for the longest version string MPI may return, so a label cut from one fits.
  char label[MPI_MAX_LIBRARY_VERSION_STRING];
  libraryLabel(report.texts.at(report.library), label, sizeof label);
  std::fprintf(err, "%s, thread level %s\n", label, threadLevelName(facts.threadLevel));
  writeSettings(err, *facts.own);
  writeDifferences(err, report);
  writeTotals(err, *facts.totals);
  if (facts.path != nullptr) std::fprintf(err, "nevi_info: record: written to %s\n", facts.path);
}
