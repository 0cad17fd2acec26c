/*
 * Feeds argument lists to parseArguments and compares the Request or the Failure that comes back
 * with the expected one. Two tables carry the bulk of the cases: accepted command lines, checked
 * field by field, and refused ones, checked down to the text that writeFailure prints. Their rows
 * go through parse, which puts the program name in front. The single tests after them cover what
 * the tables have no column for, such as the files of -compare, the selection beside an operation,
 * the flags of a request and the application of -record. The last test reads the usage text
 * itself.
 */
#include "nevi_info/cli/options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/captured_stream.h"

namespace {

// A command line that must be accepted, with the request it must give. Rows are filled by
// position, so a new field has to go at the end or be added to the rows of PARSE_CASES in the same
// place.
struct ParseCase {
  std::vector<const char*> args;  // after the program name
  Operation operation;
  // Null and "" are different expectations: {"-v"} gives no argument, while {"-v", ""} is a lookup
  // of the empty name.
  const char* argument;  // null: none
  OutputMode mode;
  Level level;
};

// GoogleTest finds this by argument-dependent lookup when it describes a parameter, so it has to
// stay in the namespace of ParseCase. Without it a failing row would be shown as raw bytes instead
// of as "-v" "NAME".
void PrintTo(const ParseCase& c, std::ostream* os) {
  for (const char* arg : c.args) *os << '"' << arg << "\" ";
}

using Messages = nevi_test::CapturedStream;
constexpr Operation LIST = Operation::LIST;
constexpr Operation LOOKUP = Operation::LOOKUP;
constexpr Operation INDEX = Operation::CATEGORY_INDEX;
constexpr Operation VIEW = Operation::CATEGORY_VIEW;
constexpr Operation FIND = Operation::FIND;
constexpr OutputMode TABLE = OutputMode::TABLE;
// Operation and OutputMode both have a LIST. The mode goes by LINES here, so that a row can hold
// the two side by side without confusion.
constexpr OutputMode LINES = OutputMode::LIST;
constexpr OutputMode FULL = OutputMode::FULL;
constexpr OutputMode VALUES = OutputMode::VALUES;
constexpr OutputMode JSON = OutputMode::JSON;

// The vector of pointers is gone when this returns, but the strings belong to the caller, so
// request->argument and failure.what can still be read as long as those strings live. Tests that
// read request.files or request.application build an argv of their own and keep it. No null
// pointer follows the last argument here, so the parser has to stop at argc.
Failure parse(const std::vector<const char*>& args, Request* request) {
  std::vector<const char*> argv{"nevi_info"};
  argv.insert(argv.end(), args.begin(), args.end());
  return parseArguments(static_cast<int>(argv.size()), argv.data(), request);
}

// The table's tests run as Table/ParseArguments, while the plain TEST cases further down are in a
// suite named ParseArguments without the prefix. A filter that is to run both needs a wildcard in
// front, as in *ParseArguments.*
class ParseArguments : public testing::TestWithParam<ParseCase> {};

// A Failure converts to true when something was rejected, hence ASSERT_FALSE for success. It stops
// the test there, because the fields of a refused request would only add misleading mismatches.
TEST_P(ParseArguments, GivesOneRequest) {
  const ParseCase& c = GetParam();
  Request request;
  ASSERT_FALSE(parse(c.args, &request));
  EXPECT_EQ(request.operation, c.operation);
  if (c.argument == nullptr) {
    EXPECT_EQ(request.argument, nullptr);
  } else {
    EXPECT_STREQ(request.argument, c.argument);
  }
  EXPECT_EQ(request.mode, c.mode);
  EXPECT_EQ(request.level, c.level);
}

// Options act from left to right on one request, and some effects outlast the option that caused
// them. In {"-v", "NAME", "-v"} the name raises the level to 5; the second -v drops the name, so
// the operation is LIST again, but the level stays 5. The mode follows the later option: {"-c",
// "NAME", "-a"} ends as FULL and {"-a", "-c", "NAME"} as LINES. An operation taken back no longer
// clashes: in {"-c", "X", "-c", "none", "-changed"} the "none" clears the category, so -changed is
// accepted.
const ParseCase PARSE_CASES[] = {
    // The specified options, each alone and in the orders users combine them.
    {{}, LIST, nullptr, TABLE, 1},
    {{"-e"}, LIST, nullptr, TABLE, 5},
    {{"-expert"}, LIST, nullptr, TABLE, 5},
    {{"-a"}, LIST, nullptr, FULL, 1},
    {{"-all", "-e"}, LIST, nullptr, FULL, 5},
    {{"-e", "-a"}, LIST, nullptr, FULL, 5},
    {{"-v"}, LIST, nullptr, LINES, 1},
    {{"-v", "NAME"}, LOOKUP, "NAME", LINES, 5},
    {{"-variable", "NAME"}, LOOKUP, "NAME", LINES, 5},
    {{"-v", "NAME", "-v"}, LIST, nullptr, LINES, 5},
    {{"-v", "-e"}, LIST, nullptr, LINES, 5},
    {{"-v", "A", "-v", "B"}, LOOKUP, "B", LINES, 5},
    {{"-v", "NAME", "-a"}, LOOKUP, "NAME", FULL, 5},
    {{"-v", ""}, LOOKUP, "", LINES, 5},
    {{"-c"}, INDEX, nullptr, LINES, 1},
    {{"-c", "-a"}, INDEX, nullptr, FULL, 1},
    {{"-c", "NAME"}, VIEW, "NAME", LINES, 1},
    {{"-category", "NAME", "-a"}, VIEW, "NAME", FULL, 1},
    {{"-a", "-c", "NAME"}, VIEW, "NAME", LINES, 1},
    {{"-v", "X", "-c", "Y"}, VIEW, "Y", LINES, 5},
    {{"-v", "X", "-c"}, INDEX, nullptr, LINES, 5},
    {{"-c", "A", "-c"}, INDEX, nullptr, LINES, 1},
    {{"-h"}, Operation::HELP, nullptr, TABLE, 1},
    {{"-help", "-a"}, Operation::HELP, nullptr, FULL, 1},
    {{"-check", "-e"}, Operation::CHECK, nullptr, TABLE, 5},
    {{"-v", "X", "-v", "-check"}, Operation::CHECK, nullptr, LINES, 5},
    {{"-c", "X", "-c", "none", "-changed"}, Operation::CHANGED, nullptr, LINES, 1},
    {{"-h", "-check", "-changed"}, Operation::HELP, nullptr, TABLE, 1},
    // The documented words of -v and -c: every variable, no category, the
    // category index.
    {{"-v", "none"}, LIST, nullptr, LINES, 5},
    {{"-c", "none"}, LIST, nullptr, LINES, 1},
    {{"-c", "categories"}, INDEX, nullptr, LINES, 1},
    {{"-c", "X", "-c", "none"}, LIST, nullptr, LINES, 1},
    // -find gives no word a special meaning, and its word may hold a '-'.
    {{"-find", "none"}, FIND, "none", LINES, 1},
    {{"-find", "categories"}, FIND, "categories", LINES, 1},
    {{"-find", "one-sided"}, FIND, "one-sided", LINES, 1},
    {{"-find", ""}, FIND, "", LINES, 1},
    {{"-find", "tcp", "-a"}, FIND, "tcp", FULL, 1},
    // -values and -json wherever they stand; between -a and -values the
    // last one wins, and -json wins over both.
    {{"-values", "-find", "tcp"}, FIND, "tcp", VALUES, 1},
    {{"-find", "tcp", "-values"}, FIND, "tcp", VALUES, 1},
    {{"-values", "-v", "N"}, LOOKUP, "N", VALUES, 5},
    {{"-v", "N", "-values"}, LOOKUP, "N", VALUES, 5},
    {{"-values", "-c", "N"}, VIEW, "N", VALUES, 1},
    {{"-c", "N", "-values"}, VIEW, "N", VALUES, 1},
    {{"-values", "-a"}, LIST, nullptr, FULL, 1},
    {{"-a", "-values"}, LIST, nullptr, VALUES, 1},
    {{"-json", "-v", "N"}, LOOKUP, "N", JSON, 5},
    {{"-v", "N", "-json"}, LOOKUP, "N", JSON, 5},
    {{"-json", "-find", "tcp"}, FIND, "tcp", JSON, 1},
    {{"-c", "N", "-json"}, VIEW, "N", JSON, 1},
    {{"-json", "-a"}, LIST, nullptr, JSON, 1},
    {{"-a", "-json"}, LIST, nullptr, JSON, 1},
    {{"-values", "-json"}, LIST, nullptr, JSON, 1},
    // -ranks takes -json and -snapshot and nothing else; -h still only
    // prints the usage.
    {{"-ranks"}, Operation::RANKS, nullptr, TABLE, 1},
    {{"-snapshot", "-ranks"}, Operation::RANKS, nullptr, JSON, 1},
    {{"-ranks", "-json"}, Operation::RANKS, nullptr, JSON, 1},
    {{"-json", "-ranks", "-ranks"}, Operation::RANKS, nullptr, JSON, 1},
    {{"-ranks", "-h"}, Operation::HELP, nullptr, TABLE, 1},
    // The GNU spellings: --help as -h (its usage on standard output), --version
    // as -version, so they go where those go.
    {{"--help", "-a"}, Operation::HELP, nullptr, FULL, 1},
    {{"-ranks", "--help"}, Operation::HELP, nullptr, TABLE, 1},
    {{"--version"}, Operation::VERSION, nullptr, TABLE, 1},
    {{"--version", "-json"}, Operation::VERSION, nullptr, JSON, 1},
};

// A row becomes a test numbered by its position, so Table/ParseArguments.GivesOneRequest/0 is the
// empty command line. A row put in the middle renumbers the ones after it.
INSTANTIATE_TEST_SUITE_P(Table, ParseArguments, testing::ValuesIn(PARSE_CASES));

// A command line that must be refused, with the failure it must give.
struct RejectCase {
  std::vector<const char*> args;
  FailureKind kind;
  // Which of two clashing options this is depends on the kind: {"-check", "-changed"} is
  // NOT_TOGETHER and names the first, "-check", whereas {"-ranks", "-check"} is NOT_WITH_RANKS and
  // names the option that -ranks does not take, again "-check".
  const char* what;  // the argument or option named
  // The whole printed text. For NOT_TOGETHER this is the column that checks the second option of
  // the pair, since `what` holds just the first.
  std::string message;
};

// Rows with equal messages, such as {"-h", "-q"} and {"-q", "-h"}, are described alike; the index
// in the test name tells them apart.
void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.message; }

class RejectArguments : public testing::TestWithParam<RejectCase> {};

TEST_P(RejectArguments, NamesTheFirstRejectedArgument) {
  const RejectCase& c = GetParam();
  Request request;
  const Failure failure = parse(c.args, &request);
  EXPECT_EQ(failure.kind, c.kind);
  EXPECT_STREQ(failure.what, c.what);
  Messages err;
  writeFailure(err.stream(), failure);
  EXPECT_EQ(err.text(), c.message);
  // A rejection puts the mode back to TABLE, even after an option that had changed it, as -a does
  // in {"-a", "stray"}. This holds for rows without -json; a row with it would end as JSON and
  // belongs in the separate test for that.
  EXPECT_EQ(request.mode, TABLE);
}

// A name with a '-' is not taken by -v or -c, so it is read as an option in its own right: in
// {"-v", "MY-NAME"} the rejected argument is "MY-NAME", not "-v". An unknown option outranks a bad
// combination, as {"-ranks", "-q"} shows, and -h does not hide one that follows it. With three
// operations, as in {"-changed", "-version", "-check"}, the message is about the first two.
const RejectCase REJECT_CASES[] = {
    {{"-v", "MY-NAME"},
     FailureKind::UNKNOWN_OPTION,
     "MY-NAME",
     "Unrecognized command line argument \"MY-NAME\""},
    {{"-c", "a-b"},
     FailureKind::UNKNOWN_OPTION,
     "a-b",
     "Unrecognized command line argument \"a-b\""},
    {{"-h", "-q"}, FailureKind::UNKNOWN_OPTION, "-q", "Unrecognized command line argument \"-q\""},
    {{"-q", "-h"}, FailureKind::UNKNOWN_OPTION, "-q", "Unrecognized command line argument \"-q\""},
    {{"--all"},
     FailureKind::UNKNOWN_OPTION,
     "--all",
     "Unrecognized command line argument \"--all\""},
    {{"--help", "-q"}, FailureKind::UNKNOWN_OPTION, "-q", "Unrecognized command line argument \"-q\""},
    {{"--version", "-check"}, FailureKind::NOT_TOGETHER, "--version",
     "Option \"--version\" cannot be combined with \"-check\""},
    {{"-V"}, FailureKind::UNKNOWN_OPTION, "-V", "Unrecognized command line argument \"-V\""},
    {{"-all=1"},
     FailureKind::UNKNOWN_OPTION,
     "-all=1",
     "Unrecognized command line argument \"-all=1\""},
    {{""}, FailureKind::UNKNOWN_OPTION, "", "Unrecognized command line argument \"\""},
    {{"-a", "stray"},
     FailureKind::UNKNOWN_OPTION,
     "stray",
     "Unrecognized command line argument \"stray\""},
    {{"-a", "-x", "-y"},
     FailureKind::UNKNOWN_OPTION,
     "-x",
     "Unrecognized command line argument \"-x\""},
    {{"-find"}, FailureKind::MISSING_WORD, "-find", "Option \"-find\" needs a word to search for"},
    {{"-find", "-a"},
     FailureKind::MISSING_WORD,
     "-find",
     "Option \"-find\" needs a word to search for"},
    // Every other option with -ranks, before or after it: the first is named.
    {{"-ranks", "-check"},
     FailureKind::NOT_WITH_RANKS,
     "-check",
     "Option \"-ranks\" cannot be combined with \"-check\""},
    {{"-snapshot", "-ranks", "-v", "NAME"},
     FailureKind::NOT_WITH_RANKS,
     "-v",
     "Option \"-ranks\" cannot be combined with \"-v\""},
    {{"-find", "tcp", "-ranks", "-a"},
     FailureKind::NOT_WITH_RANKS,
     "-find",
     "Option \"-ranks\" cannot be combined with \"-find\""},
    {{"-values", "-ranks"},
     FailureKind::NOT_WITH_RANKS,
     "-values",
     "Option \"-ranks\" cannot be combined with \"-values\""},
    {{"-e", "-ranks"},
     FailureKind::NOT_WITH_RANKS,
     "-e",
     "Option \"-ranks\" cannot be combined with \"-e\""},
    {{"-ranks", "-q"},
     FailureKind::UNKNOWN_OPTION,
     "-q",
     "Unrecognized command line argument \"-q\""},
    // Operations that exclude each other, in the order given; the first
    // clashing pair is named. A -v without a name asks for no lookup, and a
    // category still wins over a lookup.
    {{"-check", "-changed"}, FailureKind::NOT_TOGETHER, "-check",
     "Option \"-check\" cannot be combined with \"-changed\""},
    {{"-changed", "-check"}, FailureKind::NOT_TOGETHER, "-changed",
     "Option \"-changed\" cannot be combined with \"-check\""},
    {{"-version", "-a", "-check"}, FailureKind::NOT_TOGETHER, "-version",
     "Option \"-version\" cannot be combined with \"-check\""},
    {{"-check", "-find", "x"}, FailureKind::NOT_TOGETHER, "-check",
     "Option \"-check\" cannot be combined with \"-find\""},
    {{"-c", "-changed"}, FailureKind::NOT_TOGETHER, "-c",
     "Option \"-c\" cannot be combined with \"-changed\""},
    {{"-variable", "N", "-version"}, FailureKind::NOT_TOGETHER, "-variable",
     "Option \"-variable\" cannot be combined with \"-version\""},
    {{"-pvars", "-version"}, FailureKind::NOT_TOGETHER, "-pvars",
     "Option \"-pvars\" cannot be combined with \"-version\""},
    {{"-check", "-events"}, FailureKind::NOT_TOGETHER, "-check",
     "Option \"-check\" cannot be combined with \"-events\""},
    {{"-find", "x", "-v", "N"}, FailureKind::NOT_TOGETHER, "-find",
     "Option \"-find\" cannot be combined with \"-v\""},
    {{"-category", "X", "-find", "y"}, FailureKind::NOT_TOGETHER, "-category",
     "Option \"-category\" cannot be combined with \"-find\""},
    {{"-changed", "-version", "-check"}, FailureKind::NOT_TOGETHER, "-changed",
     "Option \"-changed\" cannot be combined with \"-version\""},
    // -compare needs a file, and is narrowed but takes no other operation;
    // -snapshot takes none at all.
    {{"-compare"}, FailureKind::MISSING_FILE, "-compare",
     "Option \"-compare\" needs a snapshot file"},
    {{"-compare", "-a", "old.json"}, FailureKind::MISSING_FILE, "-compare",
     "Option \"-compare\" needs a snapshot file"},
    {{"-check", "-compare", "old.json"}, FailureKind::NOT_TOGETHER, "-check",
     "Option \"-check\" cannot be combined with \"-compare\""},
    {{"-compare", "old.json", "-pvars"}, FailureKind::NOT_TOGETHER, "-compare",
     "Option \"-compare\" cannot be combined with \"-pvars\""},
    {{"-compare", "old.json", "-snapshot"}, FailureKind::NOT_TOGETHER, "-compare",
     "Option \"-compare\" cannot be combined with \"-snapshot\""},
    {{"-snapshot", "-find", "x"}, FailureKind::NOT_TOGETHER, "-snapshot",
     "Option \"-snapshot\" cannot be combined with \"-find\""},
    // -record takes the rest of the command line for the application, and
    // no option of the program before it.
    {{"-record"}, FailureKind::MISSING_PROGRAM, "-record",
     "Option \"-record\" needs a program to run"},
    {{"-ranks", "-record", "./app"}, FailureKind::NOT_TOGETHER, "-ranks",
     "Option \"-ranks\" cannot be combined with \"-record\""},
};

INSTANTIATE_TEST_SUITE_P(Table, RejectArguments, testing::ValuesIn(REJECT_CASES));

// Every argument after -compare up to the next option names a snapshot;
// -v NAME, -c NAME and -find WORD narrow it wherever they stand.
TEST(ParseArguments, CompareTakesEveryFileUpToTheNextOption) {
  // The three files stand between -compare and -a, which ends the list and is still applied as an
  // option. The vector is kept in the test because the files are read after the parser has
  // returned.
  const std::vector<const char*> argv{"nevi_info", "-v",     "NAME",   "-compare",
                                      "a.json",    "b.json", "c.json", "-a"};
  Request request;
  ASSERT_FALSE(parseArguments(static_cast<int>(argv.size()), argv.data(), &request));
  EXPECT_EQ(request.operation, Operation::COMPARE);
  ASSERT_EQ(request.fileCount, 3);
  EXPECT_STREQ(request.files[0], "a.json");
  EXPECT_STREQ(request.files[2], "c.json");
  // COMPARE stays the operation, and the -v NAME given before it moves to the selection, where it
  // narrows what is compared.
  EXPECT_EQ(request.selection, Operation::LOOKUP);
  EXPECT_STREQ(request.argument, "NAME");
  EXPECT_EQ(request.mode, OutputMode::FULL);
  // The same request is parsed into again, so the LOOKUP and FULL left by the first command line
  // have to give way to the new values.
  ASSERT_FALSE(parse({"-json", "-compare", "a.json", "-find", "tcp"}, &request));
  EXPECT_EQ(request.selection, Operation::FIND);
  EXPECT_EQ(request.mode, OutputMode::JSON);
  ASSERT_FALSE(parse({"-snapshot", "-json"}, &request));
  EXPECT_EQ(request.operation, Operation::SNAPSHOT);
  EXPECT_EQ(request.mode, OutputMode::JSON);
  // -snapshot sets this level by itself; no -e or -v NAME was given.
  EXPECT_EQ(request.level, LEVEL_HIDDEN);
  EXPECT_FALSE(request.jobSnapshot);
  // With -ranks the operation is RANKS, not SNAPSHOT, and jobSnapshot records that a snapshot was
  // asked for as well.
  ASSERT_FALSE(parse({"-ranks", "-snapshot"}, &request));
  EXPECT_EQ(request.operation, Operation::RANKS);
  EXPECT_TRUE(request.jobSnapshot);
  // The flag was true after the previous parse, so this also checks that parsing clears it.
  ASSERT_FALSE(parse({"-ranks"}, &request));
  EXPECT_FALSE(request.jobSnapshot);
}

// --help writes the usage where its reader asked for it; -h keeps it on
// standard error, where it has always been.
TEST(ParseArguments, OnlyDoubleDashHelpPutsTheUsageOnStandardOutput) {
  Request request;
  ASSERT_FALSE(parse({"--help"}, &request));
  EXPECT_TRUE(request.usageOnOutput);
  // The request still holds true from --help, so -h has to reset the flag and not merely leave it
  // alone.
  ASSERT_FALSE(parse({"-h"}, &request));
  EXPECT_FALSE(request.usageOnOutput);
  ASSERT_FALSE(parse({"-help", "--help"}, &request));
  EXPECT_TRUE(request.usageOnOutput);
}

// In the second order -json comes after the rejected -q, so the parser cannot simply stop at the
// first bad argument: it has to find -json in what follows too.
TEST(ParseArguments, ARejectedCommandLineStillSaysWhetherJsonWasAsked) {
  for (const std::vector<const char*>& args :
       std::vector<std::vector<const char*>>{{"-json", "-q"}, {"-q", "-json"}}) {
    Request request;
    EXPECT_TRUE(parse(args, &request));
    EXPECT_EQ(request.mode, JSON);
  }
}

TEST(ParseArguments, ValuesUpTo511CharactersFitAndLongerOnesAreRefused) {
  for (const char* option : {"-v", "-variable", "-c", "-category", "-find"}) {
    SCOPED_TRACE(option);
    // The limit is written out instead of taken from MAX_OPTION_VALUE, so a change of the constant
    // makes this test fail. 511 bytes are the last length accepted and 512 the first refused.
    const std::string fits(511, 'n');
    Request request;
    ASSERT_FALSE(parse({option, fits.c_str()}, &request));
    // Compares the text, since one side is a std::string. The argument points into the buffer of
    // `fits`, which therefore has to outlive this line.
    EXPECT_EQ(request.argument, fits);

    const std::string tooLong(512, 'n');
    const Failure failure = parse({option, tooLong.c_str()}, &request);
    EXPECT_EQ(failure.kind, FailureKind::TOO_LONG);
    Messages err;
    writeFailure(err.stream(), failure);
    // The message names the option as it was typed, "-variable" and not "-v", and leaves out the
    // long value.
    EXPECT_EQ(err.text(),
              "Value of option \"" + std::string(option) + "\" is longer than 511 characters");
  }
}

// -pvars and -events choose the kind of object, and -v or -find the selection among them, so the
// two are kept in separate fields. In {"-events", "-v", "NAME", "-pvars"} the later -pvars
// replaces the operation but leaves the lookup of NAME and its LINES mode. Unlike -check and
// -changed, -pvars and -events given together do not clash: the last one wins.
TEST(ParseArguments, PvarsAndEventsSelectAsTheControlVariablesViewsDo) {
  const struct {
    std::vector<const char*> args;
    Operation operation, selection;
    const char* argument;
    OutputMode mode;
  } cases[] = {
      {{"-pvars"}, Operation::PVARS, LIST, nullptr, TABLE},
      {{"-events", "-a"}, Operation::EVENTS, LIST, nullptr, FULL},
      {{"-pvars", "-events"}, Operation::EVENTS, LIST, nullptr, TABLE},
      {{"-events", "-v", "NAME", "-pvars"}, Operation::PVARS, LOOKUP, "NAME", LINES},
      {{"-pvars", "-find", "word", "-json"}, Operation::PVARS, FIND, "word", JSON},
      // Values are read for control variables only.
      {{"-pvars", "-values"}, Operation::PVARS, LIST, nullptr, LINES},
      {{"-events", "-v"}, Operation::EVENTS, LIST, nullptr, LINES},
  };
  for (const auto& c : cases) {
    Request request;
    ASSERT_FALSE(parse(c.args, &request)) << c.args.size();
    EXPECT_EQ(request.operation, c.operation) << c.args.front();
    EXPECT_EQ(request.selection, c.selection) << c.args.front();
    if (c.argument == nullptr) {
      EXPECT_EQ(request.argument, nullptr);
    } else {
      EXPECT_STREQ(request.argument, c.argument);
    }
    EXPECT_EQ(request.mode, c.mode) << c.args.front();
  }
}

// The failure names the -pvars or -events in force, wherever the -c stands: with {"-pvars", "-c",
// "X", "-events"} that is "-events", which had replaced "-pvars".
TEST(ParseArguments, RefusesPvarsOrEventsWithACategory) {
  const struct {
    std::vector<const char*> args;
    const char* what;
  } cases[] = {
      {{"-pvars", "-c"}, "-pvars"},
      {{"-c", "NAME", "-events"}, "-events"},
      {{"-pvars", "-c", "X", "-events"}, "-events"},
  };
  for (const auto& c : cases) {
    Request request;
    const Failure failure = parse(c.args, &request);
    EXPECT_EQ(failure.kind, FailureKind::NOT_COMBINED);
    // A refused command line leaves HELP as the operation, whatever was asked for before the
    // refusal. The fuzz target holds the parser to the same rule.
    EXPECT_EQ(request.operation, Operation::HELP);
    Messages err;
    writeFailure(err.stream(), failure);
    EXPECT_EQ(err.text(), "Option \"" + std::string(c.what) + "\" cannot be combined with -c");
  }
}

// -init says how -check judges: with -check it asks for the MPI_Init
// trial, with any other operation it is refused rather than passed over.
TEST(ParseArguments, TakesInitOnlyWithCheck) {
  const struct {
    std::vector<const char*> args;
    bool refused;
  } cases[] = {
      {{"-check", "-init"}, false},
      {{"-init", "-check", "-json"}, false},
      {{"-init"}, true},
      {{"-values", "-init"}, true},
      {{"-changed", "-init"}, true},
      {{"-init", "-h"}, false},
  };
  // {"-init", "-h"} is accepted with HELP as its operation, so it reaches neither branch below:
  // the trial flag is examined for -check alone.
  for (const auto& c : cases) {
    Request request;
    const Failure failure = parse(c.args, &request);
    EXPECT_EQ(failure.kind, c.refused ? FailureKind::ONLY_WITH_CHECK : FailureKind::NONE)
        << c.args.front();
    if (c.refused) {
      Messages err;
      writeFailure(err.stream(), failure);
      EXPECT_EQ(err.text(), "Option \"-init\" is only for -check");
      EXPECT_EQ(request.operation, Operation::HELP);
    } else if (request.operation == Operation::CHECK) {
      EXPECT_TRUE(request.initTrial);
    }
  }
  // A new request, so that no initTrial from the loop can carry over into the check of the
  // default.
  Request plain;
  ASSERT_FALSE(parse({"-check"}, &plain));
  EXPECT_FALSE(plain.initTrial);
}

// What follows -record is the application's, options of the program's own
// names included.
TEST(ParseArguments, RecordHandsTheRestToTheApplication) {
  // Ends with a null pointer as the argv of main does, and argc leaves it out: six entries, argc
  // 5. Seen from "./app", which is argv[2], application[2] is argv[4], the second "-record", and
  // application[3] is the closing null.
  const std::vector<const char*> argv{"nevi_info", "-record", "./app", "-v", "-record", nullptr};
  Request request;
  ASSERT_FALSE(parseArguments(static_cast<int>(argv.size()) - 1, argv.data(), &request));
  EXPECT_EQ(request.operation, Operation::RECORD);
  ASSERT_NE(request.application, nullptr);
  EXPECT_STREQ(request.application[0], "./app");
  EXPECT_STREQ(request.application[2], "-record");
  EXPECT_EQ(request.application[3], nullptr);
}

TEST(PrintUsage, KeepsTheFirstLinesAndListsTheNewOptionsAfterThem) {
  Messages err;
  printUsage(err.stream());
  const std::string text = err.text();
  // Compared character for character, including the space before the newline in the first three
  // lines.
  const std::string first =
      "Usage: nevi_info [options] [parameters]\n"
      "[-a|-all] to show all NEVI variables \n"
      "[-h|-help] to show this message \n"
      "[-v|-variable] [variable name] to show all variables or variable description by "
      "its name\n"
      "[-c|-category] [category name] to show all categories or variables in category "
      "with such name\n"
      "[-e|-expert] to show expert variables\n";
  // Has to stop the test on a mismatch: if the text were shorter than `first`, the substr below
  // would throw std::out_of_range.
  ASSERT_EQ(text.substr(0, first.size()), first);
  const std::string rest = text.substr(first.size());
  for (const char* option :
       {"\n[-values] ", "\n[-find] [word] ", "\n[-check] ", "\n[-json] ", "\n[-version] ",
        "\n[-pvars] ", "\n[-events] ", "\n[-ranks] ", "\n[-snapshot] ",
        "\n[-compare] OLD ", "\n[-init] ", "\n[-record] PROGRAM "}) {
    // The newline in front lets the first line of `rest` match as well, because the newline before
    // it was cut off with `first`. It also ties the match to the start of a line, so a mention of
    // an option inside a sentence does not count.
    EXPECT_NE(("\n" + rest).find(option), std::string::npos) << option;
  }
  // The order rule closes the text, after every option.
  const size_t rule = rest.find("\nOptions may come in any order:");
  // Without this stop, a missing rule would leave npos as the start of the next search, which then
  // finds nothing and passes.
  ASSERT_NE(rule, std::string::npos);
  EXPECT_EQ(rest.find("\n[-", rule), std::string::npos);
}

}  // namespace
