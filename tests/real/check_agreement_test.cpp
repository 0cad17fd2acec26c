// -check's verdicts held against what MPI_Init itself does with the same
// setting. The judge (tests/real/mpi_init_judge.cpp) initialises MPI for
// real and prints every variable's value; it ends with a non-zero status
// when MPI_Init fails. For each setting of a table per library:
//   - MPI_Init fails: the check must call the setting a problem (status 1);
//   - MPI_Init succeeds and a variable changed: the setting took, and the
//     check must not call it a problem;
//   - MPI_Init succeeds and nothing changed: the check must call it a
//     problem, unless the setting asks for the default.
// The same runs are made under the library's launcher, with and without a
// user's typo, and (Open MPI) with a parameter file in a temporary HOME.
#include <gtest/gtest.h>
#include <mpi.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/real/judge_values.h"
#include "tests/real/real_build.h"
#include "tests/support/run_program.h"

namespace {

using nevi_test::ProgramResult;
using Environment = std::vector<std::pair<std::string, std::string>>;

// The environment every run starts from: only what the launcher and the
// library need to start, and the given entries.
Environment baseEnvironment(const std::string& home) {
  return {{"PATH", "/usr/bin:/bin"}, {"HOME", home}};
}

ProgramResult runWith(const std::vector<std::string>& command, const Environment& env,
                      bool launched) {
  std::vector<std::string> args;
  std::string program = command.front();
  if (launched) {
    program = NEVI_LAUNCHER;
    if (OPEN_MPI_BUILD) args = {"--allow-run-as-root", "--oversubscribe"};
    args.insert(args.end(), {"-n", "1"});
    args.insert(args.end(), command.begin(), command.end());
  } else {
    args.assign(command.begin() + 1, command.end());
  }
  return nevi_test::runProgram(program, args, {.env = env, .inheritEnvironment = false});
}

// What MPI_Init did with `extra` set, against a run without it.
struct Judgement {
  bool initFails = false;
  bool changed = false;
};

class Agreement : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = ::testing::TempDir() + "nevi_agreement_home_" + std::to_string(getpid());
    std::filesystem::create_directories(home_);
  }
  void TearDown() override { std::filesystem::remove_all(home_); }

  Environment environment(const Environment& extra) const {
    Environment env = baseEnvironment(home_);
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
  }

  // Two runs without the setting tell which values change from one start
  // to the next by themselves (uninitialised bytes, ports, process ids):
  // those say nothing about the setting.
  Judgement judge(const Environment& extra, bool launched) const {
    const ProgramResult without = runWith({NEVI_JUDGE_BINARY}, environment({}), launched);
    EXPECT_EQ(without.status, 0) << without.err;
    const ProgramResult again = runWith({NEVI_JUDGE_BINARY}, environment({}), launched);
    const ProgramResult with = runWith({NEVI_JUDGE_BINARY}, environment(extra), launched);
    Judgement j;
    j.initFails = with.status != 0;
    if (j.initFails) return j;
    const auto before = valuesOf(without.out);
    const auto second = valuesOf(again.out);
    for (const auto& [name, value] : valuesOf(with.out)) {
      const auto found = before.find(name);
      const auto repeated = second.find(name);
      const bool stable = repeated != second.end() && found != before.end() &&
                          repeated->second == found->second;
      j.changed = j.changed || (stable && found->second != value);
    }
    return j;
  }

  ProgramResult check(const Environment& extra, bool launched) const {
    return runWith({NEVI_INFO_BINARY, "-check"}, environment(extra), launched);
  }

  std::string home_;
};

struct Row {
  std::string name, value;
  bool asksForDefault = false;
  // MPI_Init takes it, but the library as built never reads the variable:
  // the check calls it inert.
  bool inert = false;
};

// The settings of the task's examples and more, per library.
const std::vector<Row>& rows() {
  static const std::vector<Row> mpich = {
      {"MPIR_CVAR_BCAST_INTRA_ALGORITHM", "binomial"},
      {"MPIR_CVAR_BCAST_INTRA_ALGORITHM", "Binomial"},
      {"MPIR_CVAR_BCAST_INTRA_ALGORITHM", "bogus"},
      {"MPIR_CVAR_NO_LOCAL", "1"},
      {"MPIR_CVAR_PORT_RANGE", "1000:2000"},
      {"MPICH_PORT_RANGE", "1000:2000"},
      {"MPICH_EVEN_ODD_CLIQUES", "1"},
      {"MPIR_CVAR_ENABLE_GPU", "yes"},
      {"MPIR_CVAR_ASYNC_PROGRESS", "banana"},
      {"MPIR_CVAR_ASYNC_PROGRESS", "1"},
      {"MPIR_CVAR_CH3_EAGER_MAX_MSG_SIZE", "2k"},
      {"MPIR_CVAR_CH3_EAGER_MAX_MSG_SIZE", "65536", false, true},
      // Read only by ch3's nemesis channel.
      {"MPIR_CVAR_POLLS_BEFORE_YIELD", "5", false, true},
      {"MPIR_CVAR_ASYNC_PROGRES", "1"},
      {"MPIR_CVAR_DEFAULT_THREAD_LEVEL", "multiple"},
  };
  static const std::vector<Row> openMpi = {
      {"OMPI_MCA_opal_set_max_sys_limits", "yes"},
      {"OMPI_MCA_opal_cuda_support", "TRUE"},
      {"OMPI_MCA_btl_tcp_eager_limit", "abc"},
      {"OMPI_MCA_btl_tcp_eager_limit", "64k", true},
      {"OMPI_MCA_btl_tcp_if_inclde", "lo"},
      {"OMPI_MCA_mpi_param_check", "0"},
      {"OMPI_MCA_btl_tcp_max_send_size", "131072", true},
      {"OMPI_MCA_btl_tcp_max_send_size", "262144"},
      {"OMPI_MCA_btl", "self,vader,tcpp"},
      {"OMPI_MCA_btl", "self,vader,tcp"},
      {"OMPI_MCA_btl", "self,^tcp"},
      {"OMPI_MCA_pml", "ob2"},
      {"OMPI_MCA_mpi_show_handle_leaks", "Yes"},
      {"OMPI_MCA_rmaps_base_topology", "/tmp"},
      {"OMPI_MCA_pls_rsh_agent", "lo"},
  };
  return OPEN_MPI_BUILD ? openMpi : mpich;
}

void expectAgreement(const Row& row, const Judgement& j, const ProgramResult& r,
                     const char* where) {
  const bool problem = r.status == 1;
  SCOPED_TRACE(std::string(where) + ": " + row.name + "=" + row.value + "\n" + r.out);
  if (j.initFails) {
    EXPECT_TRUE(problem) << "MPI_Init fails, the check passes";
  } else if (row.inert) {
    EXPECT_TRUE(problem && r.out.starts_with("inert ")) << "the variable is never read";
  } else if (j.changed || row.asksForDefault) {
    EXPECT_FALSE(problem) << "MPI_Init takes it, the check calls it a problem";
  } else {
    EXPECT_TRUE(problem) << "the setting changes nothing, the check passes";
  }
  EXPECT_TRUE(r.status == 0 || r.status == 1) << r.err;
}

// Each row is a test of its own, which ctest runs beside the others.
class AgreementRow : public Agreement, public ::testing::WithParamInterface<size_t> {};

TEST_P(AgreementRow, SettingAsMpiInitJudgesIt) {
  const Row& row = rows()[GetParam()];
  const Environment setting = {{row.name, row.value}};
  expectAgreement(row, judge(setting, false), check(setting, false), "alone");
}

INSTANTIATE_TEST_SUITE_P(EverySetting, AgreementRow, ::testing::Range(size_t{0}, rows().size()));

TEST_F(Agreement, UnderTheLauncherWithAndWithoutATypo) {
  const ProgramResult clean = check({}, true);
  EXPECT_EQ(clean.status, 0) << clean.out << clean.err;
  const Row typo = OPEN_MPI_BUILD ? Row{"OMPI_MCA_btl_tcp_if_inclde", "lo"}
                                  : Row{"MPIR_CVAR_ASYNC_PROGRES", "1"};
  const ProgramResult withTypo = check({{typo.name, typo.value}}, true);
  EXPECT_EQ(withTypo.status, 1) << withTypo.out;
  // Two settings of the table under the launcher, the first taken, the
  // second as MPI_Init judges it: the first row and the middle one, whatever
  // the table's length (a row past them may be one the launcher itself
  // refuses before the program runs, such as Open MPI's rsh agent).
  for (const size_t i : {size_t{0}, rows().size() / 2}) {
    const Row& row = rows()[i];
    const Environment setting = {{row.name, row.value}};
    expectAgreement(row, judge(setting, true), check(setting, true), "launched");
  }
}

// The settings that do nothing in this library as built and configured:
// MPI_Init takes each, and the check calls it inert (or, for a variable
// that takes only its default, ignored) with its reason. Open MPI's left-out
// component was not in use: after MPI_Init in a job of two processes the
// tool interface no longer describes its variables.
struct NeverRead {
  bool openMpi;
  Environment settings;
  std::string line;  // the check's line for the last setting
  int status;
  std::string gone;  // a variable no longer described in a job of two, or empty
};

// The rows of this library, each a test of its own.
const std::vector<NeverRead>& neverRead() {
  static const std::vector<NeverRead> all = {
      {false,
       {{"MPIR_CVAR_CH3_EAGER_MAX_MSG_SIZE", "4096"}},
       "inert MPIR_CVAR_CH3_EAGER_MAX_MSG_SIZE=4096: the library is built with ch4:ucx; CH3's "
       "variables are not read",
       1, ""},
      {false, {{"MPICH_PORT_RANGE", "1000:2000"}}, "ok MPICH_PORT_RANGE=1000:2000", 0, ""},
      {false,
       {{"MPIR_CVAR_DEVICE_COLLECTIVES", "all"}, {"MPIR_CVAR_BARRIER_DEVICE_COLLECTIVE", "0"}},
       "inert MPIR_CVAR_BARRIER_DEVICE_COLLECTIVE=0: MPIR_CVAR_BARRIER_DEVICE_COLLECTIVE is read "
       "only if MPIR_CVAR_DEVICE_COLLECTIVES is percoll; it holds all",
       1, ""},
      {true,
       {{"OMPI_MCA_pml_ucx_tls", "any"}},
       "inert OMPI_MCA_pml_ucx_tls=any: pml ucx is left out by pml = ^ucx "
       "(/etc/openmpi/openmpi-mca-params.conf:69)",
       1, "pml_ucx_tls"},
      {true,
       {{"OMPI_MCA_btl", "self,vader"}, {"OMPI_MCA_btl_tcp_eager_limit", "4096"}},
       "inert OMPI_MCA_btl_tcp_eager_limit=4096: btl tcp is left out by OMPI_MCA_btl=self,vader", 1,
       "btl_tcp_eager_limit"},
      {true,
       {{"OMPI_MCA_coll_tuned_bcast_algorithm", "6"}},
       "inert OMPI_MCA_coll_tuned_bcast_algorithm=6: coll_tuned_bcast_algorithm is read only if "
       "coll_tuned_use_dynamic_rules is true; it holds false",
       1, ""},
      {true,
       {{"OMPI_MCA_coll_tuned_use_dynamic_rules", "1"}, {"OMPI_MCA_coll_tuned_bcast_algorithm", "6"}},
       "ok OMPI_MCA_coll_tuned_bcast_algorithm=6", 0, ""},
      {true,
       {{"OMPI_MCA_io_romio321_version", "auto"}},
       "ignored OMPI_MCA_io_romio321_version=auto: the library takes only its default (\"...the "
       "user-supplied value was ignored\"), holds from MPICH v3.1.4",
       1, ""},
  };
  static const std::vector<NeverRead> mine = [] {
    std::vector<NeverRead> kept;
    for (const NeverRead& row : all) {
      if (row.openMpi == OPEN_MPI_BUILD) kept.push_back(row);
    }
    return kept;
  }();
  return mine;
}

class NeverReadRow : public Agreement, public ::testing::WithParamInterface<size_t> {};

TEST_P(NeverReadRow, SettingSaysSo) {
  const NeverRead& row = neverRead()[GetParam()];
  SCOPED_TRACE(row.line);
  EXPECT_EQ(runWith({NEVI_JUDGE_BINARY}, environment(row.settings), false).status, 0);
  const ProgramResult r = check(row.settings, false);
  EXPECT_EQ(r.status, row.status) << r.out << r.err;
  const std::string& last = row.settings.back().first;
  bool found = false;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    if (line.find(" " + last + "=") == std::string::npos) continue;
    found = true;
    EXPECT_EQ(line.substr(0, row.line.size()), row.line) << r.out;
  }
  EXPECT_TRUE(found) << r.out;
  // -changed says the same of the value it shows (but for MPICH's word
  // held as a number, which only the check's setting beside it names).
  const bool byWord = !OPEN_MPI_BUILD && row.line.find(" is read only if ") != std::string::npos;
  if (row.line.starts_with("inert ") && !byWord) {
    const ProgramResult changed =
        runWith({NEVI_INFO_BINARY, "-changed"}, environment(row.settings), false);
    const std::string variable = OPEN_MPI_BUILD ? last.substr(9) : last;
    const std::string reason = row.line.substr(row.line.find(": ") + 2);
    EXPECT_NE(("\n" + changed.out).find("\n" + variable + " = "), std::string::npos)
        << changed.out;
    // Up to where each says the selection was set, in its own way.
    const size_t by = reason.find(" by ");
    const std::string shared = reason.substr(0, by != std::string::npos ? by : reason.find(" ("));
    EXPECT_NE(changed.out.find(", inert: " + shared), std::string::npos) << changed.out;
  }
  if (row.gone.empty()) return;
  std::vector<std::string> launch = {"--allow-run-as-root", "--oversubscribe", "-n", "2",
                                     NEVI_JUDGE_BINARY};
  const ProgramResult job = nevi_test::runProgram(
      NEVI_LAUNCHER, launch, {.env = environment(row.settings), .inheritEnvironment = false});
  ASSERT_EQ(job.status, 0) << job.err;
  const auto values = valuesOf(job.out);
  EXPECT_FALSE(values.empty());
  EXPECT_EQ(values.count(row.gone), 0u) << row.gone << " is described after MPI_Init";
}

INSTANTIATE_TEST_SUITE_P(NeverRead, NeverReadRow, ::testing::Range(size_t{0}, neverRead().size()));

struct FileLine {
  std::string line;
  bool problem;
};

// Open MPI's alone: a line of the user's parameter file, each a test of its own.
const std::vector<FileLine>& fileLines() {
  static const std::vector<FileLine> lines = [] {
    if (!OPEN_MPI_BUILD) return std::vector<FileLine>{};
    return std::vector<FileLine>{
        {"mpi_param_check = 0", false},
        {"btl_tcp_eagre_limit = 5", true},
        {"pml = ob2", true},
        {"btl_tcp_eager_limit = abc", true},
        // A text Open MPI reads only in MPI_Init: the trial's verdict.
        {"rmaps_base_ranking_policy = a,b", true},
    };
  }();
  return lines;
}

class ParameterFileInHome : public Agreement, public ::testing::WithParamInterface<size_t> {};

TEST_P(ParameterFileInHome, LineAsMpiInitJudgesIt) {
  const FileLine& c = fileLines()[GetParam()];
  std::filesystem::create_directories(home_ + "/.openmpi");
  std::ofstream(home_ + "/.openmpi/mca-params.conf") << c.line << "\n";
  const ProgramResult r = check({}, false);
  EXPECT_EQ(r.status, c.problem ? 1 : 0) << c.line << "\n" << r.out << r.err;
  EXPECT_NE(r.out.find("/.openmpi/mca-params.conf:1 "), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(OpenMpi, ParameterFileInHome,
                         ::testing::Range(size_t{0}, fileLines().size()));
// MPICH reads no parameter file.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ParameterFileInHome);

}  // namespace
