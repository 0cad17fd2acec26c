// Command lines no one types by hand: the largest arguments the system
// passes, bytes that are not text, an empty argument, 100,000 arguments and
// values at the edge of the 511-character fields. Each is answered exactly,
// and a rejected command line never opens the tool interface.
#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/call_record.h"
#include "tests/support/escapes.h"
#include "tests/support/fake_run.h"
#include "tests/support/fixture.h"

namespace {

using nevi_test::FakeRun;
using nevi_test::joinLines;
using nevi_test::openedSessionFault;
using nevi_test::runFake;
using nevi_test::visibleEscapes;

const char CATALOG[] =
    "cvar \"alpha\" MPI_INT \"First\"\n"
    "cvar \"deep\" MPI_INT \"Expert only @Verbosity:# expert\"\n"
    "category \"core\" \"Core settings\"\n";

const std::string USAGE = nevi_test::readFixture("usage.txt");

// Linux refuses a single argument of more than MAX_ARG_STRLEN (32 pages,
// 131072 bytes) counting its NUL, so 131071 characters is the longest one a
// program can be given; eight of them are 1 MiB in all.
constexpr size_t LONGEST_ARGUMENT = 131071;

std::string unrecognized(const std::string& argument) {
  return "Unrecognized command line argument \"" + argument + "\"\n" + USAGE;
}
std::string tooLong(const std::string& option) {
  return "Value of option \"" + option + "\" is longer than 511 characters\n" + USAGE;
}

const std::string STRANGE_BYTES = "\xff\xfe\x01\x1b[31m\t\r\n\x7f caf\xc3\xa9";

// The short table at level 5: the expert-only variable is shown.
const std::string EXPERT_TABLE =
    " | NAME" + std::string(42, ' ') + " | DEFAULT VALUE | DATA TYPE |\n " + std::string(78, '=') +
    "\n | alpha" + std::string(41, ' ') + " | not defined   | MPI_INT   |\n | deep" +
    std::string(42, ' ') + " | not defined   | MPI_INT   |\n";

std::vector<std::string> eightLongArguments() {
  std::vector<std::string> args;
  for (char c = 'a'; c < 'a' + 8; ++c) args.emplace_back(LONGEST_ARGUMENT, c);
  return args;
}

std::vector<std::string> manyArguments(const std::string& last) {
  std::vector<std::string> args(99999, "-e");
  args.push_back(last);
  return args;
}

struct CommandCase {
  const char* name;
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status;
  bool opens;        // whether the tool interface is used at all
  std::string call;  // a call that must be in the record, when not empty
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const CommandCase COMMAND_CASES[] = {
    {"longest single argument is echoed whole",
     {std::string(LONGEST_ARGUMENT, 'z')},
     "", unrecognized(std::string(LONGEST_ARGUMENT, 'z')), 255, false, ""},
    {"longest single argument as a value is refused",
     {"-v", std::string(LONGEST_ARGUMENT, 'v')},
     "", tooLong("-v"), 255, false, ""},
    {"1 MiB of arguments: the first is rejected, the rest never read",
     eightLongArguments(),
     "", unrecognized(std::string(LONGEST_ARGUMENT, 'a')), 255, false, ""},

    {"bytes that are not text are echoed byte for byte",
     {STRANGE_BYTES},
     "", unrecognized(STRANGE_BYTES), 255, false, ""},
    {"a category name of any bytes reaches the library unchanged",
     {"-c", "caf\xc3\xa9\x01\x1b\t\n"},
     "Didn't find \"caf\xc3\xa9\x01\x1b\t\n\" category\n", "", MPI_T_ERR_INVALID_NAME, true,
     "MPI_T_category_get_index caf\\xc3\\xa9\\x01\\x1b\\t\\n"},
    {"a variable name of any bytes is looked up and not found",
     {"-v", "\x01\xff"},
     "Didn't find \"\x01\xff\" variable\n", "", 255, true, "MPI_T_cvar_get_info 1"},

    // An empty argument has no '-', so after -v or -c it is a value.
    {"empty argument as a variable name",
     {"-v", ""},
     "Didn't find \"\" variable\n", "", 255, true, "MPI_T_cvar_get_info 1"},
    {"empty argument as a category name",
     {"-c", ""},
     "Didn't find \"\" category\n", "", MPI_T_ERR_INVALID_NAME, true, "MPI_T_category_get_index"},
    {"empty argument after a valid one",
     {"-e", ""},
     "", unrecognized(""), 255, false, ""},

    {"a value of 511 characters is accepted",
     {"-v", std::string(511, 'n')},
     "Didn't find \"" + std::string(511, 'n') + "\" variable\n", "", 255, true,
     "MPI_T_cvar_get_info 1"},
    {"a category value of 511 characters is accepted",
     {"-c", std::string(511, 'n')},
     "Didn't find \"" + std::string(511, 'n') + "\" category\n", "", MPI_T_ERR_INVALID_NAME, true,
     "MPI_T_category_get_index " + std::string(511, 'n')},
    {"a value of 512 characters is refused",
     {"-v", std::string(512, 'n')},
     "", tooLong("-v"), 255, false, ""},

    {"100,000 arguments, all valid",
     manyArguments("-e"),
     EXPERT_TABLE, "", 0, true, "MPI_T_cvar_get_info 1"},
    {"100,000 arguments, the last one invalid",
     manyArguments("-q"),
     "", unrecognized("-q"), 255, false, ""},
};
// clang-format on

class HostileCommandLine : public testing::TestWithParam<CommandCase> {};

TEST_P(HostileCommandLine, IsAnsweredExactly) {
  const CommandCase& c = GetParam();
  const FakeRun run = runFake(c.args, CATALOG);
  EXPECT_TRUE(run.result.out == c.out) << visibleEscapes(run.result.out.substr(0, 2000));
  EXPECT_TRUE(run.result.err == c.err) << visibleEscapes(run.result.err.substr(0, 2000));
  EXPECT_EQ(run.result.status, c.status);
  if (c.opens) {
    EXPECT_EQ(openedSessionFault(run.calls), "") << joinLines(run.calls);
  } else {
    EXPECT_EQ(joinLines(run.calls), "");
  }
  if (!c.call.empty()) {
    EXPECT_TRUE(std::find(run.calls.begin(), run.calls.end(), c.call) != run.calls.end())
        << visibleEscapes(c.call) << " is not in the record:\n"
        << joinLines(run.calls);
  }
}

INSTANTIATE_TEST_SUITE_P(Arguments, HostileCommandLine, testing::ValuesIn(COMMAND_CASES));

}  // namespace
