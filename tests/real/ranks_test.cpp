// -ranks under the real launchers: jobs of 1, 2, 4 and 16 processes that
// agree, jobs whose processes were started with different settings through
// the launchers' multiple-program form, and jobs in which a process cannot
// start MPI or dies, which must end rather than wait for ever; job
// snapshots of two jobs compared by group.
#include <gtest/gtest.h>
#include <mpi.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/real/real_build.h"
#include "tests/support/json_schema.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using nevi_test::ProgramResult;

// Long enough for 16 processes of Open MPI on two busy cores; a job that
// hangs is ended by it and fails with 124.
constexpr const char* TIMEOUT_SECONDS = "120";

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

std::string hostName() {
  char name[256] = "";
  gethostname(name, sizeof name - 1);
  return name;
}

// One part of a multiple-program launch: `count` processes of the program
// with -ranks and `setting` in their environment (none when empty).
struct Part {
  int count;
  std::string setting;  // NAME=VALUE
  std::vector<std::string> program{NEVI_INFO_BINARY, "-ranks"};
};

// Runs the parts as one job under the launcher, from an environment holding
// only PATH (Open MPI's launcher looks for its remote shell there) and
// `env`, ended by timeout if it does not end by itself.
ProgramResult launch(const std::vector<Part>& parts,
                     std::vector<std::pair<std::string, std::string>> env = {}) {
  std::vector<std::string> args{TIMEOUT_SECONDS, NEVI_LAUNCHER};
  if (OPEN_MPI_BUILD) {
    args.insert(args.end(), {"--allow-run-as-root", "--oversubscribe"});
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) args.push_back(":");
    args.insert(args.end(), {"-n", std::to_string(parts[i].count)});
    if (!parts[i].setting.empty()) {
      const size_t equals = parts[i].setting.find('=');
      if (OPEN_MPI_BUILD) {
        args.insert(args.end(), {"-x", parts[i].setting});
      } else {
        args.insert(args.end(), {"-env", parts[i].setting.substr(0, equals),
                                 parts[i].setting.substr(equals + 1)});
      }
    }
    args.insert(args.end(), parts[i].program.begin(), parts[i].program.end());
  }
  env.emplace_back("PATH", "/usr/bin:/bin");
  return nevi_test::runProgram("/usr/bin/timeout", args,
                               {.env = env, .inheritEnvironment = false});
}

const char* libraryLabel() { return OPEN_MPI_BUILD ? "Open MPI v4.1.4" : "MPICH Version: 4.0.2"; }

// The process count of an agreeing job's one line, "N process(es) on 1 host
// agree: V variables, S setting(s), LIBRARY", or -1 for any other text.
long agreedProcesses(const std::string& out) {
  char* end = nullptr;
  const long count = std::strtol(out.c_str(), &end, 10);
  std::string rest(end);
  const std::string hosts = count == 1 ? " process on 1 host agree: " : " processes on 1 host agree: ";
  if (end == out.c_str() || !rest.starts_with(hosts)) return -1;
  rest.erase(0, hosts.size());
  const long variables = std::strtol(rest.c_str(), &end, 10);
  rest = std::string(end);
  if (variables <= 0 || !rest.starts_with(" variables, ")) return -1;
  rest.erase(0, std::strlen(" variables, "));
  const long settings = std::strtol(rest.c_str(), &end, 10);
  rest = std::string(end);
  const std::string tail = std::string(settings == 1 ? " setting, " : " settings, ") +
                           libraryLabel() + "\n";
  return settings >= 0 && rest == tail ? count : -1;
}

TEST(RealRanks, AgreeingJobsPrintOneLineFromTheFirstProcess) {
  // Without a launcher the program is a job of one process.
  const ProgramResult alone =
      nevi_test::runProgram(NEVI_INFO_BINARY, {"-ranks"},
                            {.env = {{"PATH", "/usr/bin:/bin"}}, .inheritEnvironment = false});
  EXPECT_EQ(alone.status, 0) << alone.err;
  EXPECT_EQ(agreedProcesses(alone.out), 1) << alone.out;
  for (const int count : {1, 2, 4, 16}) {
    const ProgramResult r = launch({{count, ""}});
    EXPECT_EQ(r.status, 0) << count << "\n" << r.out << r.err;
    EXPECT_EQ(agreedProcesses(r.out), count) << r.out << r.err;
  }
}

TEST(RealRanks, ASettingOnSomeProcessesIsReportedByRank) {
  const std::string host = hostName();
  const struct {
    bool openMpi;
    std::string setting;
    std::vector<std::string> block;  // the report without its last line
    std::string summary;             // the start of its last line
    int status;
  } rows[] = {
      {false,
       "MPIR_CVAR_BCAST_INTRA_ALGORITHM=binomial",
       {"error: MPIR_CVAR_BCAST_INTRA_ALGORITHM must be equal (scope ALL_EQ)",
        "  ranks 0-1 on " + host + ": 1", "  ranks 2-3 on " + host + ": 0",
        "likely cause: MPIR_CVAR_BCAST_INTRA_ALGORITHM is set on some processes only",
        "  ranks 0-1 on " + host + ": binomial", "  ranks 2-3 on " + host + ": (not set)"},
       "4 processes on 1 host: 1 error, 0 notes, 1 likely cause; ",
       1},
      {false,
       "MPIR_CVAR_REQUEST_POLL_FREQ=16",
       {"note: MPIR_CVAR_REQUEST_POLL_FREQ differs (scope LOCAL)",
        "  ranks 0-1 on " + host + ": 16", "  ranks 2-3 on " + host + ": 8",
        "likely cause: MPIR_CVAR_REQUEST_POLL_FREQ is set on some processes only",
        "  ranks 0-1 on " + host + ": 16", "  ranks 2-3 on " + host + ": (not set)"},
       "4 processes on 1 host: 0 errors, 1 note, 1 likely cause; ",
       0},
      {true,
       "OMPI_MCA_btl=self,vader,tcp",
       {"error: btl must be equal (scope ALL_EQ)", "  ranks 0-1 on " + host + ": self,vader,tcp",
        "  ranks 2-3 on " + host + ": ^uct,openib,ofi",
        "likely cause: OMPI_MCA_btl is set on some processes only",
        "  ranks 0-1 on " + host + ": self,vader,tcp", "  ranks 2-3 on " + host + ": (not set)"},
       "4 processes on 1 host: 1 error, 0 notes, 1 likely cause; ",
       1},
      {true,
       "OMPI_MCA_shmem_mmap_enable_nfs_warning=0",
       {"note: shmem_mmap_enable_nfs_warning differs (scope LOCAL)",
        "  ranks 0-1 on " + host + ": false", "  ranks 2-3 on " + host + ": true",
        "likely cause: OMPI_MCA_shmem_mmap_enable_nfs_warning is set on some processes only",
        "  ranks 0-1 on " + host + ": 0", "  ranks 2-3 on " + host + ": (not set)"},
       "4 processes on 1 host: 0 errors, 1 note, 1 likely cause; ",
       0},
  };
  for (const auto& row : rows) {
    if (row.openMpi != OPEN_MPI_BUILD) continue;
    const ProgramResult r = launch({{2, row.setting}, {2, ""}});
    std::vector<std::string> out = lines(r.out);
    ASSERT_EQ(out.size(), row.block.size() + 1) << row.setting << "\n" << r.out << r.err;
    EXPECT_TRUE(out.back().starts_with(row.summary)) << out.back();
    EXPECT_TRUE(out.back().ends_with(libraryLabel())) << out.back();
    out.pop_back();
    EXPECT_EQ(out, row.block) << row.setting;
    EXPECT_EQ(r.status, row.status) << row.setting << "\n" << r.err;
  }
}

TEST(RealRanks, JsonIsOneDocumentFromTheFirstProcess) {
  const std::string setting =
      OPEN_MPI_BUILD ? "OMPI_MCA_btl=self,vader,tcp" : "MPIR_CVAR_BCAST_INTRA_ALGORITHM=binomial";
  const std::string variable = OPEN_MPI_BUILD ? "btl" : "MPIR_CVAR_BCAST_INTRA_ALGORITHM";
  const std::vector<std::string> program{NEVI_INFO_BINARY, "-json", "-ranks"};
  const ProgramResult r = launch({{1, setting, program}, {2, "", program}});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(nevi_test::schemaViolations(r.out), "");
  const nlohmann::json ranks = nlohmann::json::parse(r.out).at("ranks");
  EXPECT_EQ(ranks.at("processes"), 3);
  EXPECT_EQ(ranks.at("errors"), 1);
  const nlohmann::json& finding = ranks.at("findings").at(0);
  EXPECT_EQ(finding.at("name"), variable);
  EXPECT_EQ(finding.at("values").at(0).at("ranks"), "0");
  EXPECT_EQ(finding.at("values").at(1).at("ranks"), "1-2");
}

TEST(RealRanks, JobSnapshotsOfTwoJobsCompareByGroup) {
  const std::string setting =
      OPEN_MPI_BUILD ? "OMPI_MCA_btl=self,vader,tcp" : "MPIR_CVAR_BCAST_INTRA_ALGORITHM=binomial";
  const std::string variable = OPEN_MPI_BUILD ? "btl" : "MPIR_CVAR_BCAST_INTRA_ALGORITHM";
  const std::string values[] = {OPEN_MPI_BUILD ? "self,vader,tcp" : "1",
                                OPEN_MPI_BUILD ? "^uct,openib,ofi" : "0"};
  const std::vector<std::string> program{NEVI_INFO_BINARY, "-ranks", "-snapshot"};
  const nevi_test::TempDir dir;
  const std::string fast = (dir.path() / "fast.json").string();
  const std::string slow = (dir.path() / "slow.json").string();
  const ProgramResult agreeing = launch({{4, "", program}});
  EXPECT_EQ(agreeing.status, 0) << agreeing.err;
  // The job that differs in a value that must be equal ends with 1, as -ranks does.
  const ProgramResult differing = launch({{2, setting, program}, {2, "", program}});
  EXPECT_EQ(differing.status, 1) << differing.err;
  for (const ProgramResult* r : {&agreeing, &differing}) {
    EXPECT_EQ(nevi_test::schemaViolations(r->out), "");
  }
  const nlohmann::json job = nlohmann::json::parse(differing.out).at("job");
  EXPECT_EQ(job.at("processes"), 4);
  ASSERT_EQ(job.at("groups").size(), 2u);
  EXPECT_EQ(job.at("groups").at(0).at("ranks"), "0-1");
  EXPECT_EQ(job.at("groups").at(1).at("ranks"), "2-3");
  EXPECT_EQ(nlohmann::json::parse(agreeing.out).at("job").at("groups").size(), 1u);
  std::ofstream(fast) << agreeing.out;
  std::ofstream(slow) << differing.out;
  const ProgramResult r = nevi_test::runProgram(NEVI_INFO_BINARY, {"-compare", fast, slow});
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string host = hostName();
  const std::string expected = variable + " value\n  " + values[1] + ": " + host + " (" + fast +
                               ", " + slow + " ranks 2-3)\n  " + values[0] + ": " + host + " (" +
                               slow + " ranks 0-1)\n";
  EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("3 snapshots in 2 groups: "), std::string::npos) << r.out;
}

TEST(RealRanks, AJobWithAProcessThatCannotTakePartEnds) {
  const std::string refused =
      OPEN_MPI_BUILD ? "OMPI_MCA_btl=self,vader,tcpp" : "MPIR_CVAR_BCAST_INTRA_ALGORITHM=Binomial";
  const struct {
    const char* what;
    std::vector<Part> parts;
    bool othersWait;  // the other processes wait in MPI_Init until they give up
  } jobs[] = {
      {"MPI_Init fails in one process", {{1, ""}, {1, refused}, {1, ""}}, !OPEN_MPI_BUILD},
      {"one process dies before MPI_Init",
       {{2, ""}, {1, "", {"/bin/sh", "-c", "kill -9 $$"}}},
       false},
  };
  for (const auto& job : jobs) {
    // MPICH's launcher leaves the others waiting in MPI_Init when one
    // process's MPI_Init fails; they give up after the start timeout, which
    // is made short here (MPICH's launcher passes the environment on).
    const ProgramResult r = launch(job.parts, {{"NEVI_INFO_START_TIMEOUT", "5"}});
    EXPECT_NE(r.status, 0) << job.what;
    EXPECT_NE(r.status, 124) << job.what << ": the job had to be ended by timeout";
    if (job.othersWait) {
      EXPECT_NE(r.err.find("nevi_info: MPI_Init_thread has not returned after 5 s: another "
                           "process of the job may have failed to start\n"),
                std::string::npos)
          << r.err;
    }
  }
}

// Started by the other library's launcher, each process is a job of one;
// each says which entry announced the job and how to start it, and the job
// fails.
TEST(RealRanks, TheOtherLibrarysLauncherStartsAJobThatFellApart) {
  if (std::string(NEVI_OTHER_LAUNCHER).empty()) GTEST_SKIP() << "no other library's launcher";
  std::vector<std::string> args{TIMEOUT_SECONDS, NEVI_OTHER_LAUNCHER};
  if (!OPEN_MPI_BUILD) args.insert(args.end(), {"--allow-run-as-root", "--oversubscribe"});
  args.insert(args.end(), {"-n", "3", NEVI_INFO_BINARY, "-ranks"});
  const ProgramResult r = nevi_test::runProgram(
      "/usr/bin/timeout", args, {.env = {{"PATH", "/usr/bin:/bin"}}, .inheritEnvironment = false});
  EXPECT_NE(r.status, 0) << r.err;
  EXPECT_NE(r.status, 124) << "the job had to be ended by timeout";
  EXPECT_EQ(r.out, "");
  const std::string said =
      OPEN_MPI_BUILD
          ? "nevi_info: the launcher announced 3 processes (PMI_SIZE=3), but Open MPI, which this "
            "nevi_info uses, started a job of 1: start it with Open MPI's own launcher (mpirun), "
            "or with srun --mpi=pmix\n"
          : "nevi_info: the launcher announced 3 processes (OMPI_COMM_WORLD_SIZE=3), but MPICH, "
            "which this nevi_info uses, started a job of 1: start it with MPICH's own launcher "
            "(mpiexec), or with srun --mpi=pmi2\n";
  // Open MPI's launcher ends the job when the first process ends with a
  // status other than 0: the others may not have said it yet.
  EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
  if (OPEN_MPI_BUILD) {
    size_t times = 0;
    for (size_t at = r.err.find(said); at != std::string::npos; at = r.err.find(said, at + 1)) {
      ++times;
    }
    EXPECT_EQ(times, 3U) << r.err;
  }
}

}  // namespace
