/*
 * Pins the exact text TextPrinter and ValuesPrinter write and the exit status finish gives. The
 * tests build a request with requestFor and a record with fill or a failure by hand, pass the
 * printer two captured streams and compare what arrived. Where both streams are compared, a line
 * sent to the wrong one fails as well. TextPrinter holds the request by reference, so in each test
 * the request is a named object that outlives the printer.
 */
#include "nevi_info/output/printers/text_printer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nevi_info/output/printers/values_printer.h"
#include "tests/support/captured_stream.h"

namespace {

using Captured = nevi_test::CapturedStream;

void fill(VariableRecord& r, const char* shown, const char* description) {
  r.index = 0;
  std::snprintf(r.info.name, sizeof r.info.name, "own_name");
  std::snprintf(r.shownName, sizeof r.shownName, "%s", shown);
  std::snprintf(r.info.description, sizeof r.info.description, "%s", description);
  // The length counts the terminating null: "Text" gives 5 and an empty description gives 1.
  r.info.descLen = static_cast<int>(std::strlen(description)) + 1;
  r.info.datatype = MPI_INT;
  r.level = LEVEL_BASIC;
  // A description that is empty or opens with a tag has no prose of its own. "@Default:# 4" is
  // therefore bare, while "Text @Default:# 4" is not.
  r.bare = description[0] == '\0' || description[0] == '@';
  r.datatype = "MPI_INT";
}

// The defaults suit tests that only print variables. Operation and argument matter once finish has
// to word a not-found or no-match line.
Request requestFor(OutputMode mode, Operation operation = Operation::LIST,
                   const char* argument = nullptr) {
  Request request;
  request.mode = mode;
  request.operation = operation;
  request.argument = argument;
  return request;
}

TEST(TextPrinter, PrintsEachFormatUnderTheShownName) {
  // The table row pads "shown" (5 characters) with 41 spaces to 46 columns, the default to 13 and
  // the datatype to 9. The bare description yields no row at all in the table, and in the full
  // format it only loses its Description block. The list format ends an entry with a blank line
  // instead.
  const struct {
    OutputMode format;
    const char* description;
    std::string expected;
  } cases[] = {
      {OutputMode::TABLE, "Text @Default:# 4",
       " | shown" + std::string(41, ' ') + " | 4             | MPI_INT   |\n"},
      {OutputMode::TABLE, "@Default:# 4", ""},
      {OutputMode::LIST, "Text", "shown\n  MPI Datatype:\n    MPI_INT\n\n"},
      {OutputMode::FULL, "Text", "shown\n  MPI Datatype:\n    MPI_INT\n  Description:\n    Text\n"},
      {OutputMode::FULL, "", "shown\n  MPI Datatype:\n    MPI_INT\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    Captured out, err;
    const Request request = requestFor(c.format);
    TextPrinter printer(out.stream(), err.stream(), request);
    VariableRecord record;
    fill(record, "shown", c.description);
    printer.variable(record);
    EXPECT_EQ(out.text(), c.expected);
    EXPECT_EQ(err.text(), "");
  }
}

// A row whose description holds no tag is written in one piece; it must be
// the row the cell-by-cell path writes, for names and datatypes of any
// length.
TEST(TextPrinter, AnUntaggedRowIsTheRowOfTheGeneralPath) {
  // Both lengths exceed their columns, 60 against 46 and 20 against 9, so these cases cover cells
  // that overflow instead of being padded.
  const std::string longName(60, 'n');
  const std::string longType(20, 't');
  const struct {
    const char* name;
    const char* datatype;
  } cases[] = {{"shown", "MPI_INT"}, {longName.c_str(), "MPI_INT"}, {"shown", longType.c_str()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string rows[2];
    // The description is the same in both passes and only the flag changes. Setting it to true
    // sends an untagged text down the general path, whose row lands in rows[0] as the reference
    // for rows[1].
    for (bool tagged : {true, false}) {
      Captured out, err;
      const Request request = requestFor(OutputMode::TABLE);
      TextPrinter printer(out.stream(), err.stream(), request);
      VariableRecord record;
      fill(record, c.name, "Plain text");
      record.datatype = c.datatype;
      record.tagged = tagged;
      printer.variable(record);
      rows[tagged ? 0 : 1] = out.text();
    }
    EXPECT_EQ(rows[1], rows[0]);
    // Guards against two rows that agree but are both wrong. The text has no default, so the cell
    // reads "not defined", 11 characters padded to 13, hence the two spaces.
    EXPECT_NE(rows[0].find("not defined  "), std::string::npos);
  }
}

// A -values line is written in one piece when it fits the line's room and
// in pieces when not; both are "NAME = VALUE".
TEST(ValuesPrinter, WritesNameAndValueOnOneLineWhateverTheirLength) {
  // Covers an empty value, which still leaves "shown = " and a newline, a short one, and one too
  // long for the line buffer.
  for (const std::size_t length : {std::size_t{0}, std::size_t{5}, std::size_t{2000}}) {
    SCOPED_TRACE(length);
    std::string text(length, 'v');
    Captured out, err;
    const Request request = requestFor(OutputMode::VALUES);
    ValuesPrinter printer(out.stream(), err.stream(), request);
    VariableRecord record;
    fill(record, "shown", "Text");
    record.info.datatype = MPI_CHAR;
    record.value.state = ValueState::READ;
    record.value.count = 1;
    // The text must come from the C heap, because the record releases it; handing over
    // text.c_str() would leave two owners.
    record.value.text = strdup(text.c_str());  // the record owns its text
    record.itemName[0] = '\0';
    printer.variable(record);
    EXPECT_EQ(out.text(), "shown = " + text + "\n");
    EXPECT_EQ(err.text(), "");
  }
}

TEST(TextPrinter, WritesEveryLineToItsOwnStreams) {
  Captured out, err;
  // LIST mode has no column headings, so listingHeading adds nothing and the expected output
  // starts at the stars. The category view operation is what makes the closing line say "category"
  // and not "variable".
  const Request request = requestFor(OutputMode::LIST, Operation::CATEGORY_VIEW, "net");
  TextPrinter printer(out.stream(), err.stream(), request);
  CategoryInfo info{};
  std::snprintf(info.name, sizeof info.name, "net");
  std::snprintf(info.description, sizeof info.description, "Network");
  info.numCvars = 2;
  printer.listingHeading();
  printer.categoryFrame(info);
  printer.problem(wrongLength("nameLen", 3, 4));
  Failure notFound = makeFailure(FailureKind::NOT_FOUND);
  // An arbitrary non-zero code, to show that finish returns the failure's own code instead of a
  // fixed one.
  notFound.code = 73;
  EXPECT_EQ(printer.finish(notFound, nullptr), 73);
  const std::string stars(80, '*'), dashes(80, '-');
  EXPECT_EQ(out.text(), stars + "\n\t\tCategory net\n" + dashes + "\nNetwork\n" + dashes +
                            "\nDidn't find \"net\" category\n");
  EXPECT_EQ(err.text(), "Incorrect return value for nameLen = 3, should = 4\n");
}

// Every failure that ends a run is said once, in one place, and gives the
// run's exit status.
TEST(TextPrinter, FinishSaysTheFailureAndGivesItsStatus) {
  Failure call = makeFailure(FailureKind::CALL);
  call.call = "MPI_T_cvar_get_num";
  call.code = 14;
  Failure explained = call;
  std::snprintf(explained.text, sizeof explained.text, "Invalid index");
  Failure codeOf256 = call;
  // An exit status keeps only its low 8 bits, and 512 modulo 256 is 0. The message must still show
  // 512 while the status becomes 1.
  codeOf256.code = 512;
  // A status of 255 is what -1 becomes in 8 bits. Not-found and no-match lines are answers and go
  // to the output stream, while failed calls and rejected arguments go to the error stream.
  // Findings add no text here and only set the status to 1.
  const struct {
    const char* name;
    Request request;
    Failure failure;
    std::string out;
    std::string err;
    int status;
  } cases[] = {
      {"success", requestFor(OutputMode::TABLE), Failure(), "", "", 0},
      {"failed call", requestFor(OutputMode::TABLE), call, "",
       "MPI_T_cvar_get_num failed with error 14\n", 14},
      {"failed call the library explains", requestFor(OutputMode::TABLE), explained, "",
       "MPI_T_cvar_get_num failed with error 14: Invalid index\n", 14},
      {"code the shell would read as success", requestFor(OutputMode::TABLE), codeOf256, "",
       "MPI_T_cvar_get_num failed with error 512\n", 1},
      {"impossible count", requestFor(OutputMode::VALUES),
       impossibleCount("MPI_T_cvar_handle_alloc", "count", -1), "",
       "MPI_T_cvar_handle_alloc reported an impossible count: -1\n", 255},
      {"variable not found", requestFor(OutputMode::FULL, Operation::LOOKUP, "x"),
       makeFailure(FailureKind::NOT_FOUND), "Didn't find \"x\" variable\n", "", 255},
      {"no match", requestFor(OutputMode::LIST, Operation::FIND, "w"),
       makeFailure(FailureKind::NO_MATCH), "No variable matches \"w\"\n", "", 255},
      {"no match at this level", requestFor(OutputMode::LIST, Operation::FIND, "w"),
       makeFailure(FailureKind::NO_MATCH, "-e", 2),
       "No variable matches \"w\" at this level; 2 match with -e\n", "", 255},
      {"check findings", requestFor(OutputMode::TABLE, Operation::CHECK),
       makeFailure(FailureKind::FINDINGS), "", "", 1},
      {"rejected argument", requestFor(OutputMode::TABLE, Operation::HELP),
       makeFailure(FailureKind::UNKNOWN_OPTION, "-q"), "",
       "Unrecognized command line argument \"-q\"\n", 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Captured out, err;
    TextPrinter printer(out.stream(), err.stream(), c.request);
    EXPECT_EQ(printer.finish(c.failure, nullptr), c.status);
    EXPECT_EQ(out.text(), c.out);
    EXPECT_EQ(err.text(), c.err);
  }
}

}  // namespace
