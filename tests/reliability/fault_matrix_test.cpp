// Every operation against a library that refuses, one at a time, each
// tool-interface call the operation makes: at the first index and in the
// middle of a walk. Each row states what must stay printed, the diagnostic,
// the exit status and the last call made; every row also checks that the
// tool interface was opened once and closed once.
#include <gtest/gtest.h>
#include <mpi.h>

#include <string>
#include <vector>

#include "tests/reliability/fake_run.h"
#include "tests/support/escapes.h"

namespace {

using nevi_reliability::FakeRun;
using nevi_reliability::joinLines;
using nevi_reliability::runFake;
using nevi_reliability::sessionFault;
using nevi_test::visibleEscapes;

// Walks pass index 0 before reaching 1, and the view walks its members in
// the library's order (2, 0, 1), so "first" and "mid-walk" differ everywhere.
const char CATALOG[] =
    "cvar \"alpha\" MPI_INT \"First variable @Default:# 1\"\n"
    "cvar \"beta\" MPI_UNSIGNED \"Second variable\"\n"
    "cvar \"gamma\" MPI_DOUBLE \"Third variable\"\n"
    "category \"core\" \"Core settings\" cvars=0,1,2\n"
    "category \"net\" \"Network settings\" cvars=2,0,1\n"
    "category \"misc\" \"Other settings\"\n";

// A code no library uses, so it can only have come through unchanged.
constexpr int CODE = 77;
// What the fake answers when the opening failed.
constexpr int CLOSED = MPI_T_ERR_NOT_INITIALIZED;
// Exit status of a lookup that ends with no match and no code to pass on. When index 2 is refused
// from the start, the scan skips gamma's entry and ends in 255; with after=1 the scan still sees
// gamma, the next request for it fails, and the status is 77.
constexpr int NOT_FOUND = 255;

std::string spaces(int n) { return std::string(static_cast<size_t>(n), ' '); }

// The name column is 46 wide: the 4 letters of NAME and 42 spaces here, the 5 of alpha and 41 in
// its row.
const std::string HEADER =
    " | NAME" + spaces(42) + " | DEFAULT VALUE | DATA TYPE |\n " + std::string(78, '=') + "\n";
// A default is padded to 12 and followed by one more space, so the 1 has 12 spaces after it and
// the cell is 13 wide, like its heading.
const std::string ROW_ALPHA = " | alpha" + spaces(41) + " | 1" + spaces(12) + " | MPI_INT   |\n";
// The type is padded to 9 but not cut, so the 12 characters of MPI_UNSIGNED push the closing bar
// out of line.
const std::string ROW_BETA = " | beta" + spaces(42) + " | not defined   | MPI_UNSIGNED |\n";
const std::string ROW_GAMMA = " | gamma" + spaces(41) + " | not defined   | MPI_DOUBLE |\n";

// A list entry ends with a blank line; the full entries below stop right after the description.
const std::string LIST_ALPHA = "alpha\n  MPI Datatype:\n    MPI_INT\n\n";
const std::string LIST_BETA = "beta\n  MPI Datatype:\n    MPI_UNSIGNED\n\n";
const std::string LIST_GAMMA = "gamma\n  MPI Datatype:\n    MPI_DOUBLE\n\n";

// The space before @Default in the catalog text stays at the end of the description line, while
// the tag and its value move to lines of their own.
const std::string FULL_ALPHA =
    "alpha\n  MPI Datatype:\n    MPI_INT\n  Description:\n    First variable \n   Default:\n"
    "    1\n";
const std::string FULL_BETA =
    "beta\n  MPI Datatype:\n    MPI_UNSIGNED\n  Description:\n    Second variable\n";
const std::string FULL_GAMMA =
    "gamma\n  MPI Datatype:\n    MPI_DOUBLE\n  Description:\n    Third variable\n";

// Written once the category count is known: a refused count leaves standard output empty, a
// refused index 0 leaves just this line.
const std::string INDEX_HEADING =
    "Tessar MPI Library has following environment variable categories:\n";
// Written after the category's info is read and before its members are asked for, so it stays in
// the output when MPI_T_category_get_cvars is refused but not when MPI_T_category_get_info is.
const std::string NET_FRAME = std::string(80, '*') + "\n\t\tCategory net\n" + std::string(80, '-') +
                              "\nNetwork settings\n" + std::string(80, '-') + "\n";
const std::string NO_GAMMA = "Didn't find \"gamma\" variable\n";
// The view prints this on standard output even after the frame or some members. Standard error
// stays empty in those rows, so the exit status alone carries the code.
const std::string NO_NET = "Didn't find \"net\" category\n";

// Shows the library's code in full, which can differ from the exit status: for 256 the text says
// 256 while the status is 1.
std::string failed(const std::string& call, int code) {
  return call + " failed with error " + std::to_string(code) + "\n";
}

struct Operation {
  const char* name;
  std::vector<std::string> args;
};
const Operation SHORT{"short listing", {}};
const Operation LIST{"list listing", {"-v"}};
const Operation FULL{"full listing", {"-a"}};
// gamma is the last variable, so the scan must pass indices 0 and 1 first, and refusing either one
// shows that it goes on.
const Operation LOOKUP{"lookup", {"-v", "gamma"}};
const Operation INDEX{"category index", {"-c"}};
// net is category index 1, and its member order 2, 0, 1 means a refusal of variable 0 comes after
// gamma has been printed.
const Operation VIEW_LIST{"category view, list", {"-c", "net"}};
const Operation VIEW_FULL{"category view, full", {"-c", "net", "-a"}};

// failure is appended to CATALOG, status is what the shell sees (0 to 255), and lastCall is a
// whole record line with its arguments.
struct FaultCase {
  const Operation* operation;
  std::string failure;  // the catalog's `fail` line
  std::string out;      // everything printed before the run ended
  std::string err;
  int status;
  std::string lastCall;  // the last tool-interface call before MPI_T_finalize
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe the row in a failure
// message, where it would otherwise dump the struct's bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.operation->name << " with " << c.failure;
}

// The two count names also serve as lastCall, because those calls are recorded without arguments.
// Info calls are recorded with an index, so their rows spell the line out.
const std::string GET_NUM = "MPI_T_cvar_get_num";
const std::string GET_INFO = "MPI_T_cvar_get_info";
const std::string CAT_NUM = "MPI_T_category_get_num";
const std::string CAT_INFO = "MPI_T_category_get_info";

// A failure line names the call, the index or * for whichever comes, and the code returned. With
// "MPI_T_cvar_get_info 1 77" the short listing prints the header and alpha, then reports error 77
// and exits with 77. A code whose low 8 bits are zero, such as 256, must exit with 1, and -1
// becomes 255. The table copies the strings above while the program starts, in order of
// definition, so it must stay below them.
const FaultCase FAULT_CASES[] = {
    // A closing that fails changes nothing: its result is not examined.
    {&SHORT, "fail MPI_T_finalize * 77", HEADER + ROW_ALPHA + ROW_BETA + ROW_GAMMA, "", 0,
     "MPI_T_cvar_get_info 2"},
    {&SHORT, "fail MPI_T_init_thread * 77", "", failed(GET_NUM, CLOSED), CLOSED, GET_NUM},
    {&SHORT, "fail MPI_T_cvar_get_num * 77", "", failed(GET_NUM, CODE), CODE, GET_NUM},
    {&SHORT, "fail MPI_T_cvar_get_info 0 77", HEADER, failed(GET_INFO, CODE), CODE,
     "MPI_T_cvar_get_info 0"},
    {&SHORT, "fail MPI_T_cvar_get_info 1 77", HEADER + ROW_ALPHA, failed(GET_INFO, CODE), CODE,
     "MPI_T_cvar_get_info 1"},

    {&LIST, "fail MPI_T_finalize * 77", LIST_ALPHA + LIST_BETA + LIST_GAMMA, "", 0,
     "MPI_T_cvar_get_info 2"},
    {&LIST, "fail MPI_T_init_thread * 77", "", failed(GET_NUM, CLOSED), CLOSED, GET_NUM},
    {&LIST, "fail MPI_T_cvar_get_num * 77", "", failed(GET_NUM, CODE), CODE, GET_NUM},
    {&LIST, "fail MPI_T_cvar_get_info 0 77", "", failed(GET_INFO, CODE), CODE,
     "MPI_T_cvar_get_info 0"},
    {&LIST, "fail MPI_T_cvar_get_info 1 77", LIST_ALPHA, failed(GET_INFO, CODE), CODE,
     "MPI_T_cvar_get_info 1"},

    {&FULL, "fail MPI_T_finalize * 77", FULL_ALPHA + FULL_BETA + FULL_GAMMA, "", 0,
     "MPI_T_cvar_get_info 2"},
    {&FULL, "fail MPI_T_init_thread * 77", "", failed(GET_NUM, CLOSED), CLOSED, GET_NUM},
    {&FULL, "fail MPI_T_cvar_get_num * 77", "", failed(GET_NUM, CODE), CODE, GET_NUM},
    {&FULL, "fail MPI_T_cvar_get_info 0 77", "", failed(GET_INFO, CODE), CODE,
     "MPI_T_cvar_get_info 0"},
    {&FULL, "fail MPI_T_cvar_get_info 1 77", FULL_ALPHA, failed(GET_INFO, CODE), CODE,
     "MPI_T_cvar_get_info 1"},

    // The lookup skips a refused index and goes on; only the count, and the
    // matched variable's own entry, end it.
    {&LOOKUP, "fail MPI_T_finalize * 77", FULL_GAMMA, "", 0, "MPI_T_cvar_get_info 2"},
    {&LOOKUP, "fail MPI_T_init_thread * 77", NO_GAMMA, "", CLOSED, GET_NUM},
    {&LOOKUP, "fail MPI_T_cvar_get_num * 77", NO_GAMMA, "", CODE, GET_NUM},
    {&LOOKUP, "fail MPI_T_cvar_get_info 0 77", FULL_GAMMA, "", 0, "MPI_T_cvar_get_info 2"},
    {&LOOKUP, "fail MPI_T_cvar_get_info 1 77", FULL_GAMMA, "", 0, "MPI_T_cvar_get_info 2"},
    {&LOOKUP, "fail MPI_T_cvar_get_info 2 77", NO_GAMMA, "", NOT_FOUND, "MPI_T_cvar_get_info 2"},
    {&LOOKUP, "fail MPI_T_cvar_get_info 2 77 after=1", NO_GAMMA, "", CODE, "MPI_T_cvar_get_info 2"},

    {&INDEX, "fail MPI_T_finalize * 77", INDEX_HEADING + "core\nnet\nmisc\n", "", 0,
     "MPI_T_category_get_info 2"},
    {&INDEX, "fail MPI_T_init_thread * 77", "", failed(CAT_NUM, CLOSED), CLOSED, CAT_NUM},
    {&INDEX, "fail MPI_T_category_get_num * 77", "", failed(CAT_NUM, CODE), CODE, CAT_NUM},
    {&INDEX, "fail MPI_T_category_get_info 0 77", INDEX_HEADING, failed(CAT_INFO, CODE), CODE,
     "MPI_T_category_get_info 0"},
    {&INDEX, "fail MPI_T_category_get_info 1 77", INDEX_HEADING + "core\n", failed(CAT_INFO, CODE),
     CODE, "MPI_T_category_get_info 1"},

    {&VIEW_LIST, "fail MPI_T_finalize * 77", NET_FRAME + LIST_GAMMA + LIST_ALPHA + LIST_BETA, "", 0,
     "MPI_T_cvar_get_info 1"},
    {&VIEW_LIST, "fail MPI_T_init_thread * 77", NO_NET, "", CLOSED, "MPI_T_category_get_index net"},
    {&VIEW_LIST, "fail MPI_T_category_get_index * 77", NO_NET, "", CODE,
     "MPI_T_category_get_index net"},
    {&VIEW_LIST, "fail MPI_T_category_get_info 1 77", NO_NET, "", CODE,
     "MPI_T_category_get_info 1"},
    {&VIEW_LIST, "fail MPI_T_category_get_cvars 1 77", NET_FRAME + NO_NET, "", CODE,
     "MPI_T_category_get_cvars 1 3"},
    {&VIEW_LIST, "fail MPI_T_cvar_get_info 2 77", NET_FRAME + NO_NET, "", CODE,
     "MPI_T_cvar_get_info 2"},
    {&VIEW_LIST, "fail MPI_T_cvar_get_info 0 77", NET_FRAME + LIST_GAMMA + NO_NET, "", CODE,
     "MPI_T_cvar_get_info 0"},

    {&VIEW_FULL, "fail MPI_T_finalize * 77", NET_FRAME + FULL_GAMMA + FULL_ALPHA + FULL_BETA, "", 0,
     "MPI_T_cvar_get_info 1"},
    {&VIEW_FULL, "fail MPI_T_init_thread * 77", NO_NET, "", CLOSED, "MPI_T_category_get_index net"},
    {&VIEW_FULL, "fail MPI_T_category_get_index * 77", NO_NET, "", CODE,
     "MPI_T_category_get_index net"},
    {&VIEW_FULL, "fail MPI_T_category_get_info 1 77", NO_NET, "", CODE,
     "MPI_T_category_get_info 1"},
    {&VIEW_FULL, "fail MPI_T_category_get_cvars 1 77", NET_FRAME + NO_NET, "", CODE,
     "MPI_T_category_get_cvars 1 3"},
    {&VIEW_FULL, "fail MPI_T_cvar_get_info 2 77", NET_FRAME + NO_NET, "", CODE,
     "MPI_T_cvar_get_info 2"},
    {&VIEW_FULL, "fail MPI_T_cvar_get_info 0 77", NET_FRAME + FULL_GAMMA + NO_NET, "", CODE,
     "MPI_T_cvar_get_info 0"},

    // Codes the shell would read as success, or that do not fit a status.
    {&SHORT, "fail MPI_T_cvar_get_num * 256", "", failed(GET_NUM, 256), 1, GET_NUM},
    {&INDEX, "fail MPI_T_category_get_info 0 -1", INDEX_HEADING, failed(CAT_INFO, -1), 255,
     "MPI_T_category_get_info 0"},
    {&LOOKUP, "fail MPI_T_cvar_get_num * 512", NO_GAMMA, "", 1, GET_NUM},
    {&VIEW_LIST, "fail MPI_T_category_get_cvars 1 768", NET_FRAME + NO_NET, "", 1,
     "MPI_T_category_get_cvars 1 3"},
};

// Later matches overwrite earlier ones, so a record ending in "MPI_T_cvar_get_info 0" and
// "MPI_T_finalize" gives the former, index included. Lines without the MPI_T_ prefix are passed
// over, and a record with no match gives an empty string.
std::string lastCallBeforeClosing(const std::vector<std::string>& calls) {
  std::string last;
  for (const std::string& call : calls)
    if (call.starts_with("MPI_T_") && call != "MPI_T_finalize") last = call;
  return last;
}

class FaultMatrix : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultMatrix, KeepsWhatWasPrintedAndReportsTheFailure) {
  const FaultCase& c = GetParam();
  // CATALOG ends with a newline, so the failure becomes a catalog line of its own.
  const FakeRun run = runFake(c.operation->args, std::string(CATALOG) + c.failure + "\n");
  EXPECT_EQ(visibleEscapes(run.result.out), visibleEscapes(c.out));
  EXPECT_EQ(run.result.err, c.err);
  EXPECT_EQ(run.result.status, c.status);
  // This holds for rows that refuse the opening or the closing too: the record must show one of
  // each, whatever they returned.
  EXPECT_EQ(sessionFault(run.calls), "") << joinLines(run.calls);
  // Catches a program that prints the right text but goes on calling the library after the
  // refusal.
  EXPECT_EQ(lastCallBeforeClosing(run.calls), c.lastCall) << joinLines(run.calls);
}

INSTANTIATE_TEST_SUITE_P(EveryCallOfEveryOperation, FaultMatrix, testing::ValuesIn(FAULT_CASES));

}  // namespace
