// MPI_Init as the check's last judge, on the real libraries: settings the
// tool interface takes and MPI_Init fails on, settings the library prints
// a notice of while it starts, and output of its own on standard output,
// each with the verdict the check must give. The runs of one library go
// four at a time: each mostly waits for MPI_Init.
#include <gtest/gtest.h>
#include <mpi.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "tests/real/real_build.h"
#include "tests/support/run_program.h"

namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

struct Row {
  Environment settings;
  std::string homeFileLine;  // a line of the user's parameter file, or empty
  std::vector<std::string> arguments;
  // The line of the report that must be there, from its start, and a
  // verdict that must not (an innocent line blamed), or empty.
  std::string line, absent;
  int status;
  // Open MPI prints a notice of a process without a launcher through the
  // runtime daemon it starts, which may end before it prints: with 24 such
  // processes at once, 2 lose the notice even of a program that only calls
  // MPI_Init. The check can say only what the library said, so such a row
  // is run again, up to four times, each run alone, when its line is missing.
  bool noticeMayBeLost = false;
};

const std::vector<Row>& rows() {
  static const std::vector<Row> mpich = {
      {{{"MPIR_CVAR_CH4_MT_MODEL", "direct"}, {"MPIR_CVAR_DEBUG_SUMMARY", "1"}},
       "",
       {"-check", "-init"},
       "ok MPIR_CVAR_DEBUG_SUMMARY=1 (MPI_Init)",
       "refused",
       0},
      {{{"MPIR_CVAR_CH4_NUM_VCIS", "1000"}},
       "",
       {"-check"},
       "refused MPIR_CVAR_CH4_NUM_VCIS=1000: refused by the library: MPI_Init fails: Assertion "
       "failed",
       "",
       1},
      // Between processes: two processes under the launcher start with it.
      {{{"MPIR_CVAR_NOLOCAL", "1"}}, "", {"-check"}, "ok MPIR_CVAR_NOLOCAL=1", "", 0},
  };
  static const std::vector<Row> openMpi = {
      {{{"OMPI_MCA_pml", "ucx"}}, "", {"-check"}, "refused OMPI_MCA_pml=ucx: ", "", 1},
      {{{"OMPI_MCA_btl", "self,vader"}, {"OMPI_MCA_pml", "cm"}},
       "",
       {"-check"},
       "refused OMPI_MCA_pml=cm: ",
       "",
       1},
      {{{"OMPI_MCA_btl_tcp_eager_limit", "10"}},
       "",
       {"-check", "-init"},
       "refused OMPI_MCA_btl_tcp_eager_limit=10: ",
       "refused /",
       1},
      {{{"OMPI_MCA_mca_component_disable_dlopen", "true"}},
       "",
       {"-check"},
       "refused OMPI_MCA_mca_component_disable_dlopen=true: ",
       "",
       1},
      {{{"OMPI_MCA_oob", "^tcp"}}, "", {"-check"}, "refused OMPI_MCA_oob=^tcp: ", "", 1},
      // One process starts with it; two cannot reach each other. Whether
      // the launcher prints its processes' words before it ends the job
      // depends on who wins a race inside it, so only the verdict is held.
      {{{"OMPI_MCA_btl", "self"}},
       "",
       {"-check"},
       "refused OMPI_MCA_btl=self: refused by the library: a job of two processes fails",
       "",
       1},
      {{{"OMPI_MCA_btl", "self,vader,tcp"}}, "", {"-check"}, "ok OMPI_MCA_btl=self,vader,tcp", "", 0},
      {{}, "dss_buffer_initial_size = -1", {"-check"}, "refused ", "", 1},
      // No file of the list can be read: the library then reads none, and
      // says nothing.
      {{{"OMPI_MCA_mca_base_param_files", "/nonexistent.conf"}},
       "",
       {"-check"},
       "ignored OMPI_MCA_mca_base_param_files=/nonexistent.conf: no file it names can be read: "
       "the library then reads no parameter file at all, its system file included",
       "",
       1},
      {{{"OMPI_MCA_btl_tcp_if_include", "nosuchif0"}},
       "",
       {"-check"},
       "ignored OMPI_MCA_btl_tcp_if_include=nosuchif0: the library ignores it: \"An invalid "
       "value was given for btl_tcp_if_include. This value will be ignored.\"",
       "",
       1,
       true},
      {{{"OMPI_MCA_btl_tcp_if_include", "lo"}, {"OMPI_MCA_btl_tcp_if_exclude", "eth0"}},
       "",
       {"-check"},
       "conflict OMPI_MCA_btl_tcp_if_include=lo: OMPI_MCA_btl_tcp_if_exclude=eth0 excludes it: "
       "\"Two mutually-exclusive MCA variables were specified.\"",
       "",
       1,
       true},
  };
  return OPEN_MPI_BUILD ? openMpi : mpich;
}

nevi_test::ProgramResult runRow(const Row& row, const std::string& home) {
  std::filesystem::create_directories(home + "/.openmpi");
  if (!row.homeFileLine.empty()) {
    std::ofstream(home + "/.openmpi/mca-params.conf") << row.homeFileLine << "\n";
  }
  Environment env = {{"PATH", "/usr/bin:/bin"}, {"HOME", home}};
  env.insert(env.end(), row.settings.begin(), row.settings.end());
  return nevi_test::runProgram(NEVI_INFO_BINARY, row.arguments,
                               {.env = env, .inheritEnvironment = false});
}

bool holdsLine(const std::string& out, const std::string& line) {
  return out.rfind(line, 0) == 0 || out.find("\n" + line) != std::string::npos;
}

// Each row is a test of its own, which ctest runs beside the others.
class InitTrialRow : public ::testing::TestWithParam<size_t> {};

TEST_P(InitTrialRow, ExampleGetsItsVerdict) {
  const size_t i = GetParam();
  const Row& row = rows()[i];
  const std::string home =
      ::testing::TempDir() + "nevi_trial_home_" + std::to_string(getpid()) + "_" + std::to_string(i);
  nevi_test::ProgramResult r = runRow(row, home);
  for (int again = 0; row.noticeMayBeLost && again < 4 && !holdsLine(r.out, row.line); ++again) {
    r = runRow(row, home);
  }
  SCOPED_TRACE(row.line + "\n" + r.out + r.err);
  EXPECT_EQ(r.status, row.status);
  bool found = false;
  bool blamed = false;
  size_t start = 0;
  while (start < r.out.size()) {
    const size_t end = r.out.find('\n', start);
    const std::string line = r.out.substr(start, end - start);
    found = found || line.rfind(row.line, 0) == 0;
    blamed = blamed || (!row.absent.empty() && line.rfind(row.absent, 0) == 0);
    start = end == std::string::npos ? r.out.size() : end + 1;
  }
  EXPECT_TRUE(found) << "no line starts with: " << row.line;
  EXPECT_FALSE(blamed) << "a line starts with: " << row.absent;
  std::filesystem::remove_all(home);
}

INSTANTIATE_TEST_SUITE_P(EachExample, InitTrialRow, ::testing::Range(size_t{0}, rows().size()));

}  // namespace
