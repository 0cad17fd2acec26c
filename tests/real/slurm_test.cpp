// -ranks under Slurm, on the one-node cluster that CTest starts for these
// tests (scripts/slurm_cluster.sh) and names in SLURM_CONF: jobs that srun
// starts through the plugin the library joins, agreeing and with a setting
// on some ranks only; the library's own launcher inside an allocation and
// in a batch job; a plugin the library cannot join; the check in a task.
#include <gtest/gtest.h>
#include <mpi.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/real/real_build.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using nevi_test::ProgramResult;

// srun's plugin each library joins a step through, and one it cannot.
const char* plugin() { return OPEN_MPI_BUILD ? "--mpi=pmix" : "--mpi=pmi2"; }
const char* otherPlugin() { return OPEN_MPI_BUILD ? "--mpi=pmi2" : "--mpi=pmix"; }
const char* libraryLabel() { return OPEN_MPI_BUILD ? "Open MPI v4.1.4" : "MPICH Version: 4.0.2"; }

std::string hostName() {
  char name[256] = "";
  gethostname(name, sizeof name - 1);
  return name;
}

// Every run starts from this environment alone, which keeps the jobs'
// traffic on the loopback interface: two settings every process of Open
// MPI's jobs holds; MPICH's launcher, told the same, gives each of its
// processes MPIR_CVAR_NEMESIS_TCP_NETWORK_IFACE=lo.
std::vector<std::pair<std::string, std::string>> jobEnvironment() {
  std::vector<std::pair<std::string, std::string>> env{{"PATH", "/usr/bin:/bin:/usr/sbin"},
                                                       {"SLURM_CONF", std::getenv("SLURM_CONF")}};
  if (OPEN_MPI_BUILD) {
    env.insert(env.end(), {{"OMPI_MCA_oob_tcp_if_include", "lo"},
                           {"OMPI_MCA_btl_tcp_if_include", "lo"}});
  } else {
    env.emplace_back("HYDRA_IFACE", "lo");
  }
  return env;
}
enum class Starter { SRUN, LAUNCHER };
int jobSettings(Starter starter) {
  if (OPEN_MPI_BUILD) return 2;
  return starter == Starter::LAUNCHER ? 1 : 0;
}

// Runs `command` with the job environment, ended by timeout if it hangs
// (srun waits for ever for CPUs the node does not have).
ProgramResult run(std::vector<std::string> command) {
  command.insert(command.begin(), "60");
  return nevi_test::runProgram("/usr/bin/timeout", command,
                               {.env = jobEnvironment(), .inheritEnvironment = false});
}

// The library's own launcher, with what it needs here, starting `count`
// processes of -ranks.
std::vector<std::string> launcherCommand(int count) {
  std::vector<std::string> command{NEVI_LAUNCHER};
  if (OPEN_MPI_BUILD) command.insert(command.end(), {"--allow-run-as-root", "--oversubscribe"});
  command.insert(command.end(), {"-n", std::to_string(count), NEVI_INFO_BINARY, "-ranks"});
  return command;
}

// Whether `out` is the one line of a job of `processes` that all agree, as
// the first process prints it: "N processes on 1 host agree: V variables,
// S settings, LIBRARY".
bool agrees(const std::string& out, int processes, Starter starter) {
  const int settings = jobSettings(starter);
  const std::string head = std::to_string(processes) +
                           (processes == 1 ? " process" : " processes") + " on 1 host agree: ";
  const std::string tail = " variables, " + std::to_string(settings) +
                           (settings == 1 ? " setting, " : " settings, ") + libraryLabel() + "\n";
  if (out.size() <= head.size() + tail.size() || !out.starts_with(head) || !out.ends_with(tail)) {
    return false;
  }
  const std::string variables = out.substr(head.size(), out.size() - head.size() - tail.size());
  return variables.find_first_not_of("0123456789") == std::string::npos;
}

bool installed(const char* program) {
  for (const char* directory : {"/usr/bin/", "/usr/sbin/"}) {
    if (access((std::string(directory) + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

class Slurm : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"srun", "sinfo", "slurmctld", "slurmd", "munged"}) {
      if (!installed(program)) {
        GTEST_SKIP() << program << " is not installed (Debian packages slurm-wlm and munge)";
      }
    }
    const char* conf = std::getenv("SLURM_CONF");
    ASSERT_NE(conf, nullptr) << "SLURM_CONF names no cluster";
    ASSERT_TRUE(std::filesystem::exists(conf))
        << conf << " is missing: the test cluster did not start (slurm.start)";
  }
};

class SrunJob : public Slurm, public testing::WithParamInterface<int> {};

TEST_P(SrunJob, IsOneJobWhoseProcessesAgree) {
  const int count = GetParam();
  const ProgramResult r = run({"srun", plugin(), "-n", std::to_string(count), NEVI_INFO_BINARY,
                               "-ranks"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(agrees(r.out, count, Starter::SRUN)) << r.out << r.err;
}

// A setting on ranks 0 and 1 alone, given through srun's multiple-program
// form, is reported by rank; Slurm's own entries are no setting of any
// process.
TEST_P(SrunJob, ReportsASettingOnTwoRanksByRank) {
  const int count = GetParam();
  const std::string host = hostName();
  const std::string others = "  ranks 2-" + std::to_string(count - 1) + " on " + host + ": ";
  const std::string setting =
      OPEN_MPI_BUILD ? "OMPI_MCA_btl=self,vader,tcp" : "MPIR_CVAR_BCAST_INTRA_ALGORITHM=binomial";
  const std::string report =
      OPEN_MPI_BUILD
          ? "error: btl must be equal (scope ALL_EQ)\n  ranks 0-1 on " + host +
                ": self,vader,tcp\n" + others +
                "^uct,openib,ofi\nlikely cause: OMPI_MCA_btl is set on some processes only\n"
                "  ranks 0-1 on " + host + ": self,vader,tcp\n" + others + "(not set)\n"
          : "error: MPIR_CVAR_BCAST_INTRA_ALGORITHM must be equal (scope ALL_EQ)\n  ranks 0-1 on " +
                host + ": 1\n" + others +
                "0\nlikely cause: MPIR_CVAR_BCAST_INTRA_ALGORITHM is set on some processes "
                "only\n  ranks 0-1 on " + host + ": binomial\n" + others + "(not set)\n";
  const nevi_test::TempDir dir;
  const std::filesystem::path programs = dir.path() / "programs.conf";
  std::ofstream(programs) << "0-1 /usr/bin/env " << setting << " " << NEVI_INFO_BINARY
                          << " -ranks\n2-" << count - 1 << " " << NEVI_INFO_BINARY << " -ranks\n";
  const ProgramResult r = run({"srun", plugin(), "-n", std::to_string(count), "--multi-prog",
                               programs.string()});
  EXPECT_EQ(r.status, 1) << r.err;
  ASSERT_TRUE(r.out.starts_with(report)) << r.out << r.err;
  EXPECT_TRUE(r.out.substr(report.size())
                  .starts_with(std::to_string(count) +
                               " processes on 1 host: 1 error, 0 notes, 1 likely cause; "))
      << r.out;
  EXPECT_EQ(r.out.find("SLURM_"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Processes, SrunJob, testing::Values(4, 16));

// mpiexec and mpirun inside an allocation start their processes as one job
// (MPICH's starts its proxies through srun).
TEST_F(Slurm, TheLibrarysLauncherInsideAnAllocationRunsOneJob) {
  std::vector<std::string> command{"salloc", "-n", "4"};
  const std::vector<std::string> launcher = launcherCommand(4);
  command.insert(command.end(), launcher.begin(), launcher.end());
  const ProgramResult r = run(command);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(agrees(r.out, 4, Starter::LAUNCHER)) << r.out << r.err;
}

// A batch script holds its allocation's task count and a rank, but no step:
// the program run in it directly is a job of one, as it is.
TEST_F(Slurm, ABatchJobRunsTheLibrarysLauncherAndTheProgramAlone) {
  const nevi_test::TempDir dir;
  const std::filesystem::path output = dir.path() / "job.out";
  std::string script = "#!/bin/sh\n";
  for (const std::string& word : launcherCommand(4)) script += word + " ";
  script += "\n" + std::string(NEVI_INFO_BINARY) + " -ranks\n";
  std::ofstream(dir.path() / "job.sh") << script;
  const ProgramResult submitted = run({"sbatch", "--parsable", "-n", "4", "-o", output.string(),
                                       (dir.path() / "job.sh").string()});
  ASSERT_EQ(submitted.status, 0) << submitted.err;
  const std::string job = submitted.out.substr(0, submitted.out.find_first_of(";\n"));
  // sbatch --wait looks only every few seconds; the queue is asked here
  // until the job has left it or ended (the run's timeout ends a hang).
  const ProgramResult ended =
      run({"/bin/sh", "-c",
           "while squeue -h -j " + job +
               " -o %T | grep -qE 'PENDING|CONFIGURING|RUNNING|COMPLETING'; do sleep 0.1; done"});
  ASSERT_EQ(ended.status, 0) << ended.err;
  std::ifstream in(output);
  const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t first = out.find('\n') + 1;
  EXPECT_TRUE(agrees(out.substr(0, first), 4, Starter::LAUNCHER)) << out;
  // Open MPI's settings are in the script's environment; MPICH's launcher
  // gives its own only to the processes it starts.
  EXPECT_TRUE(agrees(out.substr(first), 1, OPEN_MPI_BUILD ? Starter::LAUNCHER : Starter::SRUN))
      << out;
}

// -record after srun: the application's job recorded from inside it, the
// record named after Slurm's job and step in the task's working directory.
TEST_F(Slurm, RecordsTheApplicationOfAStep) {
#ifdef NEVI_SANITIZED
  GTEST_SKIP() << "the recorder of a sanitizer build cannot be preloaded";
#endif
  const nevi_test::TempDir dir;
  const ProgramResult r = run({"srun", plugin(), "-n", "4", "--chdir=" + dir.path().string(),
                               NEVI_INFO_BINARY, "-record", NEVI_RECORD_APP});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("nevi_info: record: 4 processes on 1 host in 1 group: " +
                       std::string(libraryLabel())),
            std::string::npos)
      << r.err;
  std::vector<std::string> records;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    records.push_back(entry.path().filename().string());
  }
  ASSERT_EQ(records.size(), 1U) << r.err;
  EXPECT_TRUE(std::regex_match(records[0], std::regex(R"(nevi_info-record\.[0-9]+\.[0-9]+\.json)")))
      << records[0];
  EXPECT_NE(r.err.find("nevi_info: record: written to " + records[0] + "\n"), std::string::npos)
      << r.err;
}

// Under a plugin the library cannot join, MPICH starts every task as a job
// of one, and each says so; Open MPI refuses to start at all.
TEST_F(Slurm, APluginTheLibraryCannotJoinFailsTheJob) {
  for (const char* wrong : {otherPlugin(), "--mpi=none"}) {
    const ProgramResult r = run({"srun", wrong, "-n", "3", NEVI_INFO_BINARY, "-ranks"});
    EXPECT_EQ(r.status, 1) << wrong << "\n" << r.err;
    EXPECT_EQ(r.out, "") << wrong;
    if (OPEN_MPI_BUILD) {
      EXPECT_NE(r.err.find("OMPI was not built with SLURM's PMI support"), std::string::npos)
          << r.err;
      continue;
    }
    const std::string said =
        "nevi_info: the launcher announced 3 processes (SLURM_STEP_NUM_TASKS=3), but MPICH, "
        "which this nevi_info uses, started a job of 1: start it with MPICH's own launcher "
        "(mpiexec), or with srun --mpi=pmi2\n";
    size_t times = 0;
    for (size_t at = r.err.find(said); at != std::string::npos; at = r.err.find(said, at + 1)) {
      ++times;
    }
    EXPECT_EQ(times, 3U) << wrong << "\n" << r.err;
  }
}

// The check's MPI_Init of its own runs as a program of one process, though
// its task holds a step's entries, which Open MPI's MPI_Init alone refuses;
// no entry of Slurm's is a setting. The transports keep tcp, whose
// interface the cluster's environment sets: without it that setting would
// be inert.
TEST_F(Slurm, TheCheckInATaskTriesMpiInitAlone) {
  const std::string setting =
      OPEN_MPI_BUILD ? "OMPI_MCA_btl=self,vader,tcp" : "MPIR_CVAR_ASYNC_PROGRESS=1";
  const ProgramResult r =
      run({"srun", plugin(), "-n", "1", "/usr/bin/env", setting, NEVI_INFO_BINARY, "-check",
           "-init"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(("\n" + r.out).find("\nok " + setting + " (MPI_Init)\n"), std::string::npos)
      << r.out << r.err;
  EXPECT_EQ(r.out.find("SLURM"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("PMI"), std::string::npos) << r.out;
}

}  // namespace
