// Output that cannot be written. A full device must not end in success: the
// run says once, on standard error, that its output was lost. A reader that
// leaves early (`nevi_info -a | head -1`) must end the run quietly, as a
// SIGPIPE does, whether the run inherited SIGPIPE as default or ignored.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "tests/reliability/fake_run.h"
#include "tests/support/escapes.h"

extern char** environ;

namespace {

using nevi_reliability::FakeRun;
using nevi_reliability::joinLines;
using nevi_reliability::runFake;
using nevi_reliability::sessionFault;
using nevi_reliability::TempDir;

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
  const FakeRun run = runFake(c.args, c.catalog, {}, "/dev/full");
  EXPECT_EQ(run.result.err, c.err);
  EXPECT_EQ(run.result.status, c.status);
  EXPECT_EQ(sessionFault(run.calls), "") << joinLines(run.calls);
}

INSTANTIATE_TEST_SUITE_P(Operations, FullDevice, testing::ValuesIn(FULL_CASES));

TEST(FullDeviceUnused, RunThatWritesNothingToStandardOutputSucceeds) {
  const FakeRun run = runFake({"-h"}, SMALL_CATALOG, {}, "/dev/full");
  EXPECT_TRUE(run.result.err.starts_with("Usage: nevi_info")) << run.result.err;
  EXPECT_EQ(run.result.status, 0);
}

// ---- A reader that leaves early ----

struct EarlyCloseResult {
  std::string err;
  int status = -1;  // exit status, or 128 + signal number
};

void check(int result, const char* what) {
  if (result != 0) throw std::system_error(result, std::generic_category(), what);
}

// Runs the fake program with its standard output on a pipe, reads
// `linesToRead` lines of it (0: none), closes the pipe and waits. With
// `ignoreSigpipe` the child starts with SIGPIPE ignored, as under a shell or
// service manager that ignores it; otherwise with the default action.
EarlyCloseResult runAndCloseEarly(const std::vector<std::string>& args, const std::string& catalog,
                                  int linesToRead, bool ignoreSigpipe) {
  TempDir dir;
  const std::string catalogPath = dir.path() + "/catalog";
  std::ofstream(catalogPath, std::ios::binary) << catalog;

  std::vector<std::string> argTexts{NEVI_INFO_FAKE_PATH};
  argTexts.insert(argTexts.end(), args.begin(), args.end());
  std::vector<std::string> envTexts{"NEVI_FAKE_CATALOG=" + catalogPath};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (!text.starts_with("NEVI_")) envTexts.push_back(text);
  }
  const auto pointers = [](std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
  };
  std::vector<char*> argv = pointers(argTexts);
  std::vector<char*> envp = pointers(envTexts);

  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
    throw std::system_error(errno, std::generic_category(), "pipe2");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  if (!ignoreSigpipe) sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  // An ignored signal stays ignored across exec; ours is restored at once.
  struct sigaction ignore = {}, previous = {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  ::sigaction(SIGPIPE, &previous, nullptr);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(out[1]);
  ::close(err[1]);
  check(spawned, "posix_spawn");

  for (int lines = 0; lines < linesToRead;) {
    char c;
    const ssize_t n = ::read(out[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    lines += c == '\n';
  }
  ::close(out[0]);

  EarlyCloseResult result;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(err[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.err.append(buffer, static_cast<size_t>(n));
  }
  ::close(err[0]);
  int waitStatus = 0;
  while (::waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
  return result;
}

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
  const EarlyCloseResult r = runAndCloseEarly(c.args, c.catalog, c.linesToRead, c.ignoreSigpipe);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(c.statuses.contains(r.status)) << "status " << r.status;
}

INSTANTIATE_TEST_SUITE_P(Pipes, ReaderLeavesEarly, testing::ValuesIn(EARLY_CLOSE_CASES));

}  // namespace
