// Output that cannot be written. A full device must not end in success: the
// run says once, on standard error, that its output was lost. A reader that
// leaves early (`nevi_info -a | head -1`) must end the run quietly, as a
// SIGPIPE does, whether the run inherited SIGPIPE as default or ignored.
#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <string>
#include <vector>

#include "tests/support/call_record.h"
#include "tests/support/fake_run.h"
#include "tests/support/fixture.h"

namespace {

using nevi_test::FakeRun;
using nevi_test::joinLines;
using nevi_test::openedSessionFault;
using nevi_test::runFake;

const std::string NO_SPACE = "nevi_info: cannot write output: No space left on device\n";
constexpr int SIGPIPE_STATUS = 128 + SIGPIPE;

const char SMALL_CATALOG[] =
    "cvar \"alpha\" MPI_INT \"First @Default:# 1\"\n"
    "cvar \"beta\" MPI_INT \"Second\"\n"
    "category \"core\" \"Core settings\" cvars=0,1\n";

// Far more than a pipe and the output buffer hold together, so a reader
// that leaves after the first line always finds the run still writing.
std::string bigCatalog() {
  std::string catalog;
  for (int i = 0; i < 200; ++i)
    catalog += "cvar \"var" + std::to_string(i) + "\" MPI_INT \"" + std::string(1500, 'w') + "\"\n";
  return catalog;
}
const std::string BIG_CATALOG = bigCatalog();

struct FullCase {
  const char* name;
  std::vector<std::string> args;
  std::string catalog;
  std::string err;  // standard error, in full
  int status;
};

void PrintTo(const FullCase& c, std::ostream* os) { *os << c.name; }

const FullCase FULL_CASES[] = {
    {"short listing", {}, SMALL_CATALOG, NO_SPACE, 1},
    {"full listing larger than the output buffer", {"-a"}, BIG_CATALOG, NO_SPACE, 1},
    {"lookup", {"-v", "beta"}, SMALL_CATALOG, NO_SPACE, 1},
    {"category index", {"-c"}, SMALL_CATALOG, NO_SPACE, 1},
    {"category view", {"-c", "core", "-a"}, SMALL_CATALOG, NO_SPACE, 1},
    // Every output mode fails the same way, whether the device refused the
    // last write or one in the middle of the run.
    {"values", {"-values"}, SMALL_CATALOG, NO_SPACE, 1},
    {"values larger than the output buffer", {"-values"}, BIG_CATALOG, NO_SPACE, 1},
    {"JSON document", {"-json"}, SMALL_CATALOG, NO_SPACE, 1},
    {"JSON document larger than the output buffer", {"-json"}, BIG_CATALOG, NO_SPACE, 1},
    // A run that failed already keeps its own status.
    {"lookup that finds nothing", {"-v", "gamma"}, SMALL_CATALOG, NO_SPACE, 255},
    {"listing the library stops",
     {"-v"},
     std::string(SMALL_CATALOG) + "fail MPI_T_cvar_get_info 1 77\n",
     "MPI_T_cvar_get_info failed with error 77\n" + NO_SPACE,
     77},
};

class FullDevice : public testing::TestWithParam<FullCase> {};

TEST_P(FullDevice, SaysOnceThatTheOutputWasLost) {
  const FullCase& c = GetParam();
  const FakeRun run = runFake(c.args, c.catalog, {.stdoutPath = "/dev/full"});
  EXPECT_EQ(run.result.err, c.err);
  EXPECT_EQ(run.result.status, c.status);
  EXPECT_EQ(openedSessionFault(run.calls), "") << joinLines(run.calls);
}

INSTANTIATE_TEST_SUITE_P(Operations, FullDevice, testing::ValuesIn(FULL_CASES));

TEST(FullDeviceUnused, RunThatWritesNothingToStandardOutputSucceeds) {
  const FakeRun run = runFake({"-h"}, SMALL_CATALOG, {.stdoutPath = "/dev/full"});
  EXPECT_EQ(run.result.err, nevi_test::readFixture("usage.txt"));
  EXPECT_EQ(run.result.status, 0);
}

// ---- A reader that leaves early ----

struct EarlyCloseCase {
  const char* name;
  std::vector<std::string> args;
  std::string catalog;
  int linesToRead;
  bool ignoreSigpipe;
  std::set<int> statuses;  // accepted exit statuses
};

void PrintTo(const EarlyCloseCase& c, std::ostream* os) {
  *os << c.name << (c.ignoreSigpipe ? ", SIGPIPE ignored" : ", SIGPIPE default");
}

// The run ends as SIGPIPE ends it (status 141) once a write meets the closed
// pipe. Only when all its output fitted into the pipe before the reader left
// can it finish normally (status 0); the small table allows either.
const EarlyCloseCase EARLY_CLOSE_CASES[] = {
    {"reader takes one line of a long listing", {"-a"}, BIG_CATALOG, 1, false, {SIGPIPE_STATUS}},
    {"reader takes one line of a long listing", {"-a"}, BIG_CATALOG, 1, true, {SIGPIPE_STATUS}},
    {"reader takes nothing", {"-a"}, BIG_CATALOG, 0, false, {SIGPIPE_STATUS}},
    {"reader takes nothing", {"-a"}, BIG_CATALOG, 0, true, {SIGPIPE_STATUS}},
    {"reader takes one line of a JSON document", {"-json"}, BIG_CATALOG, 1, false, {SIGPIPE_STATUS}},
    {"reader takes one line of a JSON document", {"-json"}, BIG_CATALOG, 1, true, {SIGPIPE_STATUS}},
    {"reader takes nothing of the values", {"-values"}, BIG_CATALOG, 0, true, {SIGPIPE_STATUS}},
    {"reader takes nothing of a lookup that fails",
     {"-v", "none_such"},
     SMALL_CATALOG,
     0,
     true,
     {SIGPIPE_STATUS}},
    {"reader takes one line of a small table", {}, SMALL_CATALOG, 1, false, {0, SIGPIPE_STATUS}},
    {"reader takes one line of a small table", {}, SMALL_CATALOG, 1, true, {0, SIGPIPE_STATUS}},
};

class ReaderLeavesEarly : public testing::TestWithParam<EarlyCloseCase> {};

TEST_P(ReaderLeavesEarly, RunEndsQuietly) {
  const EarlyCloseCase& c = GetParam();
  const FakeRun run =
      runFake(c.args, c.catalog, {.stdoutLines = c.linesToRead, .ignoreSigpipe = c.ignoreSigpipe});
  EXPECT_EQ(run.result.err, "");
  EXPECT_TRUE(c.statuses.contains(run.result.status)) << "status " << run.result.status;
}

INSTANTIATE_TEST_SUITE_P(Pipes, ReaderLeavesEarly, testing::ValuesIn(EARLY_CLOSE_CASES));

}  // namespace
