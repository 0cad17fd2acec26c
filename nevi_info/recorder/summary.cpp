/*
 * Turns the results of a recorded job into lines for a reader and into a JSON member. writeSummary
 * leads: it writes the job's size and library, then has the helpers add the first process's
 * settings, the differences between groups and the performance totals, in that order. Names are
 * kept as references into text tables, so a name has to be looked up in the table of the object it
 * came from: the report's, the process readings' or the totals'.
 */
#include "nevi_info/recorder/summary.h"

#include <mpi.h>

#include <cstring>

namespace {

// Names listed on one line of the summary before the rest are counted.
constexpr std::size_t LISTED_NAMES = 8;

// Only a count of exactly 1 takes `one`; zero takes the plural, as in "0 settings".
const char* plural(long long count, const char* one, const char* many) {
  return count == 1 ? one : many;
}

// The first line of a version text: MPICH's runs over several.
void writeFirstLine(std::FILE* err, const char* text) {
  const char* end = std::strchr(text, '\n');
  // The precision ends the output before the newline, and printf expects it as an int, hence the
  // cast.
  std::fprintf(err, "%.*s", static_cast<int>(end != nullptr ? end - text : std::strlen(text)),
               text);
}

const char* findingName(const JobReport& report, const Finding& finding) {
  // There is no default, so a compiler that checks switches over enums can point out a kind added
  // later.
  switch (finding.kind) {
    case FindingKind::LIBRARY:
      return "the library's version";
    case FindingKind::FAILURE:
      return "what could not be read";
    case FindingKind::VARIABLE:
    case FindingKind::SETTING:
      break;
  }
  return report.texts.at(finding.name);
}

void writeSettings(std::FILE* err, const ProcessReadings& own) {
  const std::size_t count = own.settings.size();
  std::fprintf(err, "nevi_info: record: %zu %s", count, plural(static_cast<long long>(count),
                                                               "setting", "settings"));
  for (std::size_t i = 0; i < count && i < LISTED_NAMES; ++i) {
    std::fprintf(err, "%s %s=%s", i == 0 ? ":" : ",", own.texts.at(own.settings[i].name),
                 own.texts.at(own.settings[i].value));
  }
  // The sizes are unsigned, so the test must guard the subtraction: 10 settings give ", and 2
  // more", but 3 would wrap round to a huge number.
  if (count > LISTED_NAMES) std::fprintf(err, ", and %zu more", count - LISTED_NAMES);
  std::fputs(count == 0 ? " in the first process's environment\n" : "\n", err);
}

void writeDifferences(std::FILE* err, const JobReport& report) {
  if (report.findings.empty()) {
    std::fprintf(err, "nevi_info: record: every process reads alike\n");
    return;
  }
  std::fprintf(err, "nevi_info: record: differs between groups:");
  for (std::size_t i = 0; i < report.findings.size() && i < LISTED_NAMES; ++i) {
    const Finding& finding = report.findings[i];
    // The heading already ends in a colon, so the first item gets no mark of its own, only the
    // space in the format.
    std::fprintf(err, "%s %s (%zu values)", i == 0 ? "" : ",", findingName(report, finding),
                 finding.holderCount);
  }
  if (report.findings.size() > LISTED_NAMES) {
    std::fprintf(err, ", and %zu more", report.findings.size() - LISTED_NAMES);
  }
  std::fputc('\n', err);
}

void writeTotals(std::FILE* err, const PerformanceTotals& totals) {
  std::size_t shown = 0;
  for (const PerformanceTotal& total : totals.totals) {
    // A sum of zero alone does not leave a variable out: values of -2 and 2 sum to 0, yet their
    // least and greatest keep it listed.
    if (total.sum == 0 && total.least == 0 && total.greatest == 0) continue;
    // The heading depends on `shown`, not on the position in the list, so it still comes first
    // when the leading totals are skipped. Seventeen significant digits are enough to tell any two
    // doubles apart.
    std::fprintf(err, "%s %s %.17g (least %.17g, most %.17g)",
                 shown == 0 ? "nevi_info: record: performance variables not zero, summed over "
                              "the processes:"
                            : ",",
                 totals.texts.at(total.name), total.sum, total.least, total.greatest);
    ++shown;
  }
  // An empty list of totals ends here too, as "0 performance variables read".
  if (shown == 0) {
    std::fprintf(err, "nevi_info: record: %zu performance %s read, none of them other than zero\n",
                 totals.totals.size(),
                 plural(static_cast<long long>(totals.totals.size()), "variable", "variables"));
    return;
  }
  std::fputc('\n', err);
}

}  // namespace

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

// Starts with a key, so the caller must have a JSON object open. Totals that are zero are written
// here as well, unlike in the summary.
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

// `facts.own` and `facts.totals` are dereferenced unchecked and must be set; `facts.path` may be
// null, which drops the last line.
void writeSummary(std::FILE* err, const JobReport& report, const RecordFacts& facts) {
  std::fprintf(err, "nevi_info: record: %lld %s on %zu %s in %zu %s: ", report.processes,
               plural(report.processes, "process", "processes"), report.hosts,
               plural(static_cast<long long>(report.hosts), "host", "hosts"), report.groups,
               plural(static_cast<long long>(report.groups), "group", "groups"));
  // No newline follows the version, because the thread level finishes the same line.
  writeFirstLine(err, report.texts.at(report.library));
  std::fprintf(err, ", thread level %s\n", threadLevelName(facts.threadLevel));
  writeSettings(err, *facts.own);
  writeDifferences(err, report);
  writeTotals(err, *facts.totals);
  if (facts.path != nullptr) std::fprintf(err, "nevi_info: record: written to %s\n", facts.path);
}
