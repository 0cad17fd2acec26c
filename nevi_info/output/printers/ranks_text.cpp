/*
 * Renders one job-wide comparison either as lines of text or as a JSON object. Both forms walk the
 * report's findings, and each finding owns a run of entries in the shared holders array, starting
 * at firstHolder and holderCount long. Names, values, ranks and hosts are kept as references that
 * report.texts resolves. The totals are taken from the report as they stand and are not counted
 * again here.
 */
#include "nevi_info/output/printers/ranks_text.h"

#include <mpi.h>

#include <cstring>

#include "nevi_info/output/printers/constants.h"

namespace {

// Only 1 takes the singular, so a zero reads "0 errors".
const char* plural(long long count, const char* one, const char* many) {
  return count == 1 ? one : many;
}

void printHeading(std::FILE* out, const JobReport& report, const Finding& finding) {
  const char* name = report.texts.at(finding.name);
  switch (finding.kind) {
    case FindingKind::LIBRARY:
      std::fputs("error: the library differs\n", out);
      return;
    case FindingKind::FAILURE:
      std::fputs("error: the variables could not be read\n", out);
      return;
    case FindingKind::VARIABLE: {
      char number[16];
      std::fprintf(out, "%s: %s %s (scope %s)\n",
                   finding.severity == Severity::ERROR ? "error" : "note", name,
                   finding.severity == Severity::ERROR ? "must be equal" : "differs",
                   constantText(scopeName(finding.scope), finding.scope, number, sizeof number));
      return;
    }
    // The one kind that leaves the switch; its wording depends on the holders examined below.
    case FindingKind::SETTING:
      break;
  }
  // A single absent holder is enough to change the wording: values "1" and "2" give "differently",
  // while "1" and not set give "on some processes only".
  bool everywhere = true;
  for (std::size_t h = 0; h < finding.holderCount; ++h) {
    everywhere = everywhere && !report.holders[finding.firstHolder + h].absent;
  }
  std::fprintf(out, "likely cause: %s is set %s\n", name,
               everywhere ? "differently" : "on some processes only");
}

void printHolders(std::FILE* out, const JobReport& report, const Finding& finding) {
  const char* absent = finding.kind == FindingKind::SETTING ? "(not set)" : "(not declared)";
  // Lives outside the loop body because value may point into it until the line is printed. A label
  // is never longer than the line it is made from, so a version string within MPI's limit fits
  // uncut.
  char label[MPI_MAX_LIBRARY_VERSION_STRING];
  for (std::size_t h = 0; h < finding.holderCount; ++h) {
    const ValueHolders& holders = report.holders[finding.firstHolder + h];
    const char* value = report.texts.at(holders.value);
    if (holders.absent) {
      value = absent;
    } else if (finding.kind == FindingKind::LIBRARY) {
      libraryLabel(value, label, sizeof label);
      value = label;
    }
    std::fprintf(out, "  %s %s on %s: %s\n", plural(holders.processes, "rank", "ranks"),
                 report.texts.at(holders.ranks), report.texts.at(holders.hosts), value);
  }
}

// "4 processes on 2 hosts"
void printJob(std::FILE* out, const JobReport& report) {
  std::fprintf(out, "%lld %s on %zu %s", report.processes,
               plural(report.processes, "process", "processes"), report.hosts,
               plural(static_cast<long long>(report.hosts), "host", "hosts"));
}

// "1259 variables, 3 settings, Open MPI v4.1.4"
void printContents(std::FILE* out, const JobReport& report) {
  const auto variables = static_cast<long long>(report.variables);
  std::fprintf(out, "%lld %s", variables, plural(variables, "variable", "variables"));
  if (report.unstable > 0) {
    std::fprintf(out, " (%zu unstable, not compared)", report.unstable);
  }
  const auto settings = static_cast<long long>(report.settings);
  std::fprintf(out, ", %lld %s, ", settings, plural(settings, "setting", "settings"));
  // With several libraries no single label would be true of the job, so their number takes its
  // place.
  if (report.libraries > 1) {
    std::fprintf(out, "%zu libraries\n", report.libraries);
    return;
  }
  char label[MPI_MAX_LIBRARY_VERSION_STRING];
  libraryLabel(report.texts.at(report.library), label, sizeof label);
  std::fprintf(out, "%s\n", label);
}

}  // namespace

// Keeps the text up to the first comma or line end, drops blanks at both ends and shrinks inner
// runs to one space: "Open MPI  v4.1.4, package" becomes "Open MPI v4.1.4".
void libraryLabel(const char* versionLine, char* label, std::size_t size) {
  std::size_t length = 0;
  bool blank = false;
  for (const char* c = versionLine; *c != '\0' && *c != '\n' && *c != ','; ++c) {
    if (*c == ' ' || *c == '\t') {
      // A blank is only remembered here and written before the next visible character. Leading
      // blanks are ignored because length is still 0, and trailing ones never find a character to
      // precede.
      blank = length > 0;
      continue;
    }
    // The + 1 reserves the byte for the NUL. With a size of 4, "a bcd" is cut to "a b". A size of
    // 0 fails each of these tests, so nothing is written at all.
    if (blank && length + 1 < size) label[length++] = ' ';
    blank = false;
    if (length + 1 < size) label[length++] = *c;
  }
  if (size > 0) label[length] = '\0';
}

void printRanksReport(std::FILE* out, const JobReport& report) {
  // Agreement is one line, such as "4 processes on 2 hosts agree: 1259 variables, 3 settings,
  // ...". Otherwise the findings come first and the same two parts close the report around the
  // totals.
  if (report.findings.empty()) {
    printJob(out, report);
    std::fputs(" agree: ", out);
    printContents(out, report);
    return;
  }
  for (const Finding& finding : report.findings) {
    printHeading(out, report, finding);
    printHolders(out, report, finding);
  }
  printJob(out, report);
  std::fprintf(out, ": %d %s, %d %s, %d %s; ", report.errors,
               plural(report.errors, "error", "errors"), report.notes,
               plural(report.notes, "note", "notes"), report.causes,
               plural(report.causes, "likely cause", "likely causes"));
  printContents(out, report);
}

namespace {

// The last kind breaks out to the final return, so the function ends with a word on every path.
// With no default case, a compiler that checks enum switches can point out a kind added later.
const char* kindName(FindingKind kind) {
  switch (kind) {
    case FindingKind::LIBRARY:
      return "library";
    case FindingKind::FAILURE:
      return "failure";
    case FindingKind::VARIABLE:
      return "variable";
    case FindingKind::SETTING:
      break;
  }
  return "setting";
}

const char* severityName(Severity severity) {
  switch (severity) {
    case Severity::ERROR:
      return "error";
    case Severity::NOTE:
      return "note";
    case Severity::CAUSE:
      break;
  }
  return "likely_cause";
}

// The name arrives as a pointer rather than a literal, so its length is measured and passed along.
void writeCount(JsonWriter& json, const char* name, long long count) {
  json.key(name, std::strlen(name));
  json.integer(count);
}

// Every finding has the same keys whatever its kind. The name is null for a library or failure
// finding, and the scope is null for all but variables.
void writeFinding(JsonWriter& json, const JobReport& report, const Finding& finding) {
  const bool named = finding.kind == FindingKind::VARIABLE || finding.kind == FindingKind::SETTING;
  json.lineBreak();
  json.beginObject();
  json.key("kind");
  json.string(kindName(finding.kind));
  json.key("severity");
  json.string(severityName(finding.severity));
  json.key("name");
  json.string(named ? report.texts.at(finding.name) : nullptr);
  json.key("scope");
  char number[16];
  json.string(finding.kind == FindingKind::VARIABLE
                  ? constantText(scopeName(finding.scope), finding.scope, number, sizeof number)
                  : nullptr);
  json.key("values");
  json.beginArray();
  for (std::size_t h = 0; h < finding.holderCount; ++h) {
    const ValueHolders& holders = report.holders[finding.firstHolder + h];
    json.beginObject();
    json.key("value");
    // Null marks a process group that has no value, where the text form prints "(not set)" or
    // "(not declared)". A library's value is written in full here, not shortened to its label.
    json.string(holders.absent ? nullptr : report.texts.at(holders.value));
    json.key("ranks");
    json.string(report.texts.at(holders.ranks));
    json.key("hosts");
    json.string(report.texts.at(holders.hosts));
    writeCount(json, "processes", holders.processes);
    writeCount(json, "host_count", static_cast<long long>(holders.hostCount));
    json.endObject();
  }
  json.endArray();
  json.endObject();
}

}  // namespace

void writeRanksReport(JsonWriter& json, const JobReport& report) {
  json.beginObject();
  writeCount(json, "processes", report.processes);
  writeCount(json, "hosts", static_cast<long long>(report.hosts));
  writeCount(json, "variables", static_cast<long long>(report.variables));
  writeCount(json, "unstable", static_cast<long long>(report.unstable));
  writeCount(json, "settings", static_cast<long long>(report.settings));
  writeCount(json, "libraries", static_cast<long long>(report.libraries));
  json.key("library");
  // Null when no library was counted. Unlike the text form, this still gives the report's library
  // text when there are several; "libraries" tells the cases apart.
  json.string(report.libraries > 0 ? report.texts.at(report.library) : nullptr);
  writeCount(json, "errors", report.errors);
  writeCount(json, "notes", report.notes);
  writeCount(json, "likely_causes", report.causes);
  json.key("findings");
  json.beginArray();
  for (const Finding& finding : report.findings) writeFinding(json, report, finding);
  // Puts the closing bracket on its own line after the findings; an empty array stays on one line.
  if (!report.findings.empty()) json.lineBreak();
  json.endArray();
  json.endObject();
}
