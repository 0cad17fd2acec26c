/*
 * Writes the results of a run as text, one record at a time, on the output stream, and failures
 * and spelling suggestions on the error stream. The constructor settles the format once, and the
 * record methods follow it: a table row, a head followed by a blank line, or a full entry with its
 * description. Control variables take a faster path that lays a row or head out in a local buffer
 * and writes it at once, with a slower path for texts that don't fit. The events heading must come
 * before the sources heading, which reads a flag it sets.
 */
#include "nevi_info/output/printers/text_printer.h"

#include <algorithm>
#include <cstring>

#include "nevi_info/base/markup/layout.h"
#include "nevi_info/base/markup/tags.h"
#include "nevi_info/output/printers/constants.h"
#include "nevi_info/output/printers/ranks_text.h"

namespace {

// These two widths are repeated as literals in the format of listingHeading; change both places
// together, or the rows no longer line up under their heading.
constexpr std::size_t NAME_COLUMN_WIDTH = 46;
constexpr std::size_t TYPE_COLUMN_WIDTH = 9;

// Appends `text` left-aligned in a column of `width` characters (a longer
// one whole) at `at`, and returns the end.
char* putColumn(char* at, const char* text, std::size_t length, std::size_t width) {
  // Neither copy adds a terminator or checks for room: the caller must have sized the buffer for
  // the larger of length and width.
  at = std::copy_n(text, length, at);
  return length < width ? std::fill_n(at, width - length, ' ') : at;
}

/// `before`, then `text` left-aligned in a column of `width` characters (a
/// longer one whole, as "%-*s" writes it), then `after`. The table has a row
/// for nearly every variable, so a cell goes out in one write, without a
/// format to interpret, whenever it fits the buffer.
void printCell(std::FILE* stream, const char* before, const char* text, std::size_t width,
               const char* after) {
  char cell[2 * NAME_BUFFER_SIZE];
  const std::size_t beforeLength = std::strlen(before);
  const std::size_t length = std::strlen(text);
  const std::size_t afterLength = std::strlen(after);
  // The sizes are unsigned, so the comparison comes first: a text longer than its column would
  // otherwise wrap round to a huge padding.
  const std::size_t padding = length < width ? width - length : 0;
  // A cell that fills the buffer exactly still fits, because no terminator is stored.
  if (beforeLength + length + padding + afterLength > sizeof cell) {
    // The star in the format takes an int, hence the cast of the width.
    std::fprintf(stream, "%s%-*s%s", before, static_cast<int>(width), text, after);
    return;
  }
  // Counted bytes, not texts: the cell is written by its length.
  char* at = std::copy_n(before, beforeLength, cell);
  at = putColumn(at, text, length, width);
  at = std::copy_n(after, afterLength, at);
  std::fwrite(cell, 1, static_cast<std::size_t>(at - cell), stream);
}

// Copies a text whose length the compiler knows from its array type, without the terminator: " | "
// has N = 4 and gives 3 bytes. A pointer won't bind here, and an array longer than its text would
// put its zero bytes into the output.
template <std::size_t N>
char* putText(char* at, const char (&text)[N]) {
  return std::copy_n(text, N - 1, at);
}

void printRow(std::FILE* stream, const VariableRecord& record) {
  if (!record.tagged) {
    // Most descriptions hold no tag, and their row is one write.
    char row[2 * NAME_BUFFER_SIZE + DATATYPE_NAME_SIZE + sizeof UNTAGGED_DEFAULT_CELL + 16];
    // The buffer has room for a name and a type below their size limits, the default cell, and 16
    // bytes more, of which the four separators use 12.
    const std::size_t nameLength = std::strlen(record.shownName);
    const std::size_t typeLength = std::strlen(record.datatype);
    // An overlong name or type isn't cut: it falls through to the cell-by-cell path below, which
    // takes any length.
    if (nameLength < NAME_BUFFER_SIZE && typeLength < DATATYPE_NAME_SIZE) {
      char* at = putText(row, " | ");
      at = putColumn(at, record.shownName, nameLength, NAME_COLUMN_WIDTH);
      at = putText(at, " | ");
      at = putText(at, UNTAGGED_DEFAULT_CELL);
      at = putText(at, " | ");
      at = putColumn(at, record.datatype, typeLength, TYPE_COLUMN_WIDTH);
      at = putText(at, " |\n");
      std::fwrite(row, 1, static_cast<std::size_t>(at - row), stream);
      return;
    }
  }
  // The separators on both sides of the default column belong to the neighbouring cells, so
  // printDefault is left with what stands between them.
  printCell(stream, " | ", record.shownName, NAME_COLUMN_WIDTH, " | ");
  printDefault(stream, record.info.description, record.info.descLen);
  printCell(stream, " | ", record.datatype, TYPE_COLUMN_WIDTH, " |\n");
}

// Both the buffered and the slow head use this text, and the buffer's size is derived from it, so
// a change here keeps the three in step.
constexpr char HEAD_BETWEEN[] = "\n  MPI Datatype:\n    ";

// Room for any head that composeHead lays out, with what follows it.
template <std::size_t N>
using HeadBuffer = char[NAME_BUFFER_SIZE + DATATYPE_NAME_SIZE + sizeof HEAD_BETWEEN + N];

// Lays out what "%s\n  MPI Datatype:\n    %s\n" writes, then `after`, in
// `head` and returns its length, without a format to interpret: every
// variable of a listing has a head. Returns 0 for a name or type too long
// for the buffer, which printHeadSlowly then writes.
template <std::size_t N>
std::size_t composeHead(HeadBuffer<N>& head, const VariableRecord& record,
                        const char (&after)[N]) {
  const std::size_t nameLength = std::strlen(record.shownName);
  const std::size_t typeLength = std::strlen(record.datatype);
  // With both lengths below their limits the head can't overflow: the sizes of name, type, middle
  // text and `after` each count one byte for a terminator that isn't stored, and the line end
  // takes only one of those four.
  if (nameLength >= NAME_BUFFER_SIZE || typeLength >= DATATYPE_NAME_SIZE) return 0;
  char* at = std::copy_n(record.shownName, nameLength, head);
  at = putText(at, HEAD_BETWEEN);
  at = std::copy_n(record.datatype, typeLength, at);
  *at++ = '\n';
  // An empty `after` has N = 1 and adds nothing. The length returned is still above 0, since the
  // middle text is always there, so 0 can stand for "too long".
  at = putText(at, after);
  return static_cast<std::size_t>(at - head);
}

// Must write the same bytes as composeHead followed by a write of its buffer; going piece by
// piece, it needs no limit on the lengths.
void printHeadSlowly(std::FILE* stream, const VariableRecord& record, const char* after) {
  std::fputs(record.shownName, stream);
  std::fputs(HEAD_BETWEEN, stream);
  std::fputs(record.datatype, stream);
  std::putc('\n', stream);
  std::fputs(after, stream);
}

template <std::size_t N>
void printHead(std::FILE* stream, const VariableRecord& record, const char (&after)[N]) {
  HeadBuffer<N> head;
  const std::size_t length = composeHead(head, record, after);
  if (length == 0) {
    printHeadSlowly(stream, record, after);
    return;
  }
  std::fwrite(head, 1, length, stream);
}

// A full listing's entry: the head and the description go out together.
void printFullEntry(std::FILE* stream, const VariableRecord& record) {
  constexpr char AFTER[] = "  Description:";
  // The size passed here has to equal the N that composeHead deduces from AFTER, which is why
  // AFTER is an array and not a pointer.
  HeadBuffer<sizeof AFTER> head;
  const std::size_t length = composeHead(head, record, AFTER);
  if (length == 0) {
    printHeadSlowly(stream, record, AFTER);
    printDescription(stream, record.info.description, record.info.descLen);
    return;
  }
  printDescription(stream, head, length, record.info.description, record.info.descLen);
}

void printLine(std::FILE* stream, char c) {
  // 80 characters and the terminator that "%s" needs.
  char line[81];
  std::memset(line, c, 80);
  line[80] = '\0';
  std::fprintf(stream, "%s\n", line);
}

void printStarLine(std::FILE* stream) { printLine(stream, '*'); }

void printDashLine(std::FILE* stream) { printLine(stream, '-'); }

// A table's rule: a blank, then `width` equals signs.
void printRule(std::FILE* stream, int width) {
  std::fputc(' ', stream);
  for (int i = 0; i < width; ++i) std::fputc('=', stream);
  std::fputc('\n', stream);
}

// Room for any constant's name or a number that stands for one.
struct ConstantText {
  // The longest int, -2147483648, takes 11 characters and a terminator, so any number fits.
  char buffer[16];
};

// The result may point into `text`, so it has to be printed before `text` is used again or goes
// out of scope. The three functions after this one follow the same rule.
const char* binding(int value, ConstantText* text) {
  return constantText(bindingName(value), value, text->buffer, sizeof text->buffer);
}

const char* verbosity(int value, ConstantText* text) {
  return constantText(verbosityName(value), value, text->buffer, sizeof text->buffer);
}

const char* performanceClass(int value, ConstantText* text) {
  return constantText(performanceClassName(value), value, text->buffer, sizeof text->buffer);
}

const char* ordering(int value, ConstantText* text) {
  return constantText(orderingName(value), value, text->buffer, sizeof text->buffer);
}

void printField(std::FILE* stream, const char* label, const char* value) {
  std::fprintf(stream, "  %s:\n    %s\n", label, value);
}

// Writes nothing for a variable or event without an enumeration; one whose name is missing or
// empty gets the heading without a name.
void printEnumeration(std::FILE* stream, const EnumerationItems& enumeration) {
  if (!enumeration.present) return;
  if (enumeration.named && enumeration.name[0] != '\0') {
    std::fprintf(stream, "  Enumeration %s:\n", enumeration.name);
  } else {
    std::fputs("  Enumeration:\n", stream);
  }
  for (int i = 0; i < enumeration.count; ++i) {
    std::fprintf(stream, "    %s = %d\n", enumeration.items[i].name, enumeration.items[i].value);
  }
}

void printPerformanceHead(std::FILE* stream, const PerformanceVariableRecord& record) {
  const PerformanceVariableInfo& info = record.info;
  // One buffer serves all three constants because each printField has written its value before the
  // next call refills it.
  ConstantText text;
  std::fprintf(stream, "%s\n", info.name);
  printField(stream, "Class", performanceClass(info.varClass, &text));
  printField(stream, "MPI Datatype", record.datatype);
  printField(stream, "Binding", binding(info.binding, &text));
  printField(stream, "Verbosity", verbosity(info.verbosity, &text));
  std::fprintf(stream, "  Flags:\n    %s, %s, %s\n", info.readonly != 0 ? "read-only" : "writable",
               info.continuous != 0 ? "continuous" : "not continuous",
               info.atomic != 0 ? "atomic" : "not atomic");
  printEnumeration(stream, record.enumeration);
}

void printEventHead(std::FILE* stream, const EventRecord& record) {
  const EventInfo& info = record.info;
  ConstantText text;
  std::fprintf(stream, "%s\n  Elements:\n", info.name);
  if (info.numElements == 0) std::fputs("    none\n", stream);
  // The two arrays run in parallel: element i has its type in the record and its displacement in
  // the info.
  for (int i = 0; i < info.numElements; ++i) {
    std::fprintf(stream, "    %s at %lld\n", record.datatypes[i],
                 static_cast<long long>(info.displacements[i]));
  }
  printField(stream, "Binding", binding(info.binding, &text));
  printField(stream, "Verbosity", verbosity(info.verbosity, &text));
  printEnumeration(stream, record.enumeration);
}

void printSourceHead(std::FILE* stream, const SourceRecord& record) {
  const SourceInfo& info = record.info;
  ConstantText text;
  std::fprintf(stream, "%s\n", info.name);
  printField(stream, "Ordering", ordering(info.ordering, &text));
  std::fprintf(stream, "  Ticks per second:\n    %lld\n  Maximum ticks:\n    %lld\n",
               static_cast<long long>(info.ticksPerSecond), static_cast<long long>(info.maxTicks));
}

// The full entry's description, laid out as a control variable's; an empty
// one is left out.
void printEntryDescription(std::FILE* stream, const char* description, int descLen) {
  if (description[0] == '\0') return;
  std::fputs("  Description:", stream);
  printDescription(stream, description, descLen);
}

}  // namespace

// A lookup shows its one object in full whatever mode was asked for. For control variables the
// operation itself is LOOKUP; for performance variables and events the operation stays PVARS or
// EVENTS and the selection says LOOKUP, so both are tested.
TextPrinter::TextPrinter(std::FILE* out, std::FILE* err, const Request& request)
    : out_(out),
      err_(err),
      request_(request),
      format_(request.operation == Operation::LOOKUP || request.selection == Operation::LOOKUP
                  ? OutputMode::FULL
                  : request.mode) {}

void TextPrinter::listingHeading() {
  if (format_ != OutputMode::TABLE) return;
  std::fprintf(out_, " | %-46s | %-13s | %-9s |\n", "NAME", "DEFAULT VALUE", "DATA TYPE");
  std::fputs(" ==============================================================================\n",
             out_);
}

// A bare record gets no table row, and in a full listing only its head; the remaining formats
// print it like any other, as a head and a blank line.
void TextPrinter::variable(const VariableRecord& record) {
  switch (format_) {
    case OutputMode::TABLE:
      if (!record.bare) printRow(out_, record);
      break;
    case OutputMode::FULL:
      if (record.bare) {
        printHead(out_, record, "");
      } else {
        printFullEntry(out_, record);
      }
      break;
    default:
      printHead(out_, record, "\n");
      break;
  }
}

void TextPrinter::categoryIndexHeading() {
  std::fputs("Tessar MPI Library has following environment variable categories:\n", out_);
}

void TextPrinter::categoryEntry(const CategoryInfo& info) { std::fprintf(out_, "%s\n", info.name); }

void TextPrinter::categoryFrame(const CategoryInfo& info) {
  printStarLine(out_);
  // A category without variables of its own keeps the frame and its description but gets no name
  // line.
  if (info.numCvars > 0) std::fprintf(out_, "\t\tCategory %s\n", info.name);
  printDashLine(out_);
  std::fprintf(out_, "%s\n", info.description);
  printDashLine(out_);
}

void TextPrinter::version(const LibraryIdentity& identity) {
  std::fprintf(out_, "nevi_info %s\n", NEVI_INFO_VERSION);
  std::fputs(identity.versionLine, out_);
  // The version text is written without a line end, so this format starts with one.
  std::fprintf(out_, "\nMPI standard %d.%d\n", identity.major, identity.minor);
}

void TextPrinter::problem(const Failure& failure) {
  writeFailure(err_, failure);
  std::fputc('\n', err_);
}

void TextPrinter::ranks(const JobReport& report) { printRanksReport(out_, report); }

// Puts the outcome into words and returns the exit status, which exitStatus derives from the
// failure in every case, also where nothing is printed. The two search outcomes print the
// request's argument, so they presuppose an operation that was given a name or word.
int TextPrinter::finish(const Failure& failure, const Suggestions* suggestions) {
  switch (failure.kind) {
    case FailureKind::NONE:
    case FailureKind::FINDINGS:
      break;
    case FailureKind::NOT_FOUND:
      // The answer goes to the output stream and the suggestions to the error stream, so
      // redirected output holds the answer alone.
      std::fprintf(out_, "Didn't find \"%s\" %s\n", request_.argument,
                   objectWord(request_.operation));
      if (suggestions != nullptr) printSuggestions(err_, *suggestions, "Did you mean ", "");
      break;
    case FailureKind::NO_MATCH:
      // A count of 0 means no match was found at all. Otherwise matches exist outside the current
      // level, and the line gives their number and, from `what`, how to reach them, with the verb
      // agreeing: "1 matches", "3 match".
      if (failure.count == 0) {
        std::fprintf(out_, "No %s matches \"%s\"\n", objectWord(request_.operation),
                     request_.argument);
      } else {
        std::fprintf(out_, "No variable matches \"%s\" at this level; %lld %s with %s\n",
                     request_.argument, failure.count, failure.count == 1 ? "matches" : "match",
                     failure.what);
      }
      break;
    default:
      problem(failure);
      break;
  }
  return exitStatus(failure);
}

void TextPrinter::performanceVariablesHeading() {
  if (format_ != OutputMode::TABLE) return;
  std::fprintf(out_, " | %-46s | %-13s | %-22s | %-14s |\n", "NAME", "CLASS", "DATA TYPE",
               "BINDING");
  // A row is 109 characters wide: 46 + 13 + 22 + 14 for the columns and 14 for the separators. The
  // rule starts with a blank, which leaves 108 signs; a changed column width changes this number
  // too.
  printRule(out_, 108);
}

void TextPrinter::performanceVariable(const PerformanceVariableRecord& record) {
  if (format_ == OutputMode::TABLE) {
    // Two buffers, since both texts are arguments of one call and a shared one could be
    // overwritten before either is printed.
    ConstantText classText;
    ConstantText bindingText;
    std::fprintf(out_, " | %-46s | %-13s | %-22s | %-14s |\n", record.info.name,
                 performanceClass(record.info.varClass, &classText), record.datatype,
                 binding(record.info.binding, &bindingText));
    return;
  }
  printPerformanceHead(out_, record);
  if (format_ == OutputMode::FULL) {
    printEntryDescription(out_, record.info.description, record.info.descLen);
  } else {
    std::fputc('\n', out_);
  }
}

void TextPrinter::eventsHeading() {
  // Set before the format is tested, so it records the call in every format.
  eventsShown_ = true;
  if (format_ != OutputMode::TABLE) return;
  std::fprintf(out_, " | %-46s | %-8s | %-14s |\n", "NAME", "ELEMENTS", "BINDING");
  printRule(out_, 78);
}

void TextPrinter::event(const EventRecord& record) {
  if (format_ == OutputMode::TABLE) {
    ConstantText text;
    std::fprintf(out_, " | %-46s | %8d | %-14s |\n", record.info.name, record.info.numElements,
                 binding(record.info.binding, &text));
    return;
  }
  printEventHead(out_, record);
  if (format_ == OutputMode::FULL) {
    printEntryDescription(out_, record.info.description, record.info.descLen);
  } else {
    std::fputc('\n', out_);
  }
}

void TextPrinter::sourcesHeading() {
  if (format_ != OutputMode::TABLE) {
    std::fputs("Sources of event timestamps:\n", out_);
    return;
  }
  // Parts this table from the events table above it; when no events heading was written, the
  // sources table starts the output and needs no blank line.
  if (eventsShown_) std::fputc('\n', out_);
  std::fprintf(out_, " | %-46s | %-9s | %-20s | %-20s |\n", "SOURCE", "ORDERING",
               "TICKS PER SECOND", "MAXIMUM TICKS");
  printRule(out_, 108);
}

void TextPrinter::source(const SourceRecord& record) {
  if (format_ == OutputMode::TABLE) {
    ConstantText text;
    // The numbers are right-aligned in 20 characters, enough for any 64-bit value with its sign.
    std::fprintf(out_, " | %-46s | %-9s | %20lld | %20lld |\n", record.info.name,
                 ordering(record.info.ordering, &text),
                 static_cast<long long>(record.info.ticksPerSecond),
                 static_cast<long long>(record.info.maxTicks));
    return;
  }
  printSourceHead(out_, record);
  if (format_ == OutputMode::FULL) {
    printEntryDescription(out_, record.info.description, record.info.descLen);
  } else {
    std::fputc('\n', out_);
  }
}

void TextPrinter::noneDeclared() {
  // Any operation other than EVENTS is worded as performance variables, so call this only for
  // those two.
  std::fprintf(out_, "This MPI library declares no %s\n",
               request_.operation == Operation::EVENTS ? "events" : "performance variables");
}

void TextPrinter::eventsMissing(int major, int minor) {
  std::fprintf(out_, "This MPI library has no events (it implements MPI %d.%d)\n", major, minor);
}
