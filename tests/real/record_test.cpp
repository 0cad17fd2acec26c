// -record under the real launchers: the test suite's own application, in C
// and in Fortran (the mpi and mpi_f08 modules), recorded from inside;
// a job whose processes were given different settings; an application
// that fails, one that never reaches MPI_Finalize, and one built for the
// other library.
#include <gtest/gtest.h>
#include <mpi.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/real/real_build.h"
#include "tests/support/json_schema.h"
#include "tests/support/run_program.h"

namespace {

using nevi_test::ProgramResult;

constexpr const char* TIMEOUT_SECONDS = "120";

// A sanitizer build's recorder needs the sanitizer's runtime loaded before
// it, which the applications, built without it, do not load: its records
// are tested in plain builds.
#ifdef NEVI_SANITIZED
constexpr bool SANITIZED_BUILD = true;
#else
constexpr bool SANITIZED_BUILD = false;
#endif
#define SKIP_WHEN_SANITIZED() \
  if (SANITIZED_BUILD) GTEST_SKIP() << "the recorder of a sanitizer build cannot be preloaded"

// A directory of the test's own, removed at its end, where the records go.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nevi_record.XXXXXX").string();
    path_ = mkdtemp(pattern.data()) != nullptr ? pattern : "";
  }
  ~Scratch() { std::filesystem::remove_all(path_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// One part of a launch: `count` processes of the recorded application with
// `setting` (NAME=VALUE, or none) in their environment.
struct Part {
  int count;
  std::string setting;
  std::vector<std::string> application{NEVI_RECORD_APP};
};

// The parts as one job under the launcher, each process started as
// nevi_info -record APPLICATION..., the record going to `record`; from an
// environment holding only PATH and the record's name.
ProgramResult launch(const std::vector<Part>& parts, const std::string& record,
                     const std::string& directory) {
  std::vector<std::string> args{TIMEOUT_SECONDS, NEVI_LAUNCHER};
  if (OPEN_MPI_BUILD) {
    // Open MPI's launcher passes only what -x names to its processes.
    args.insert(args.end(), {"--allow-run-as-root", "--oversubscribe", "-x", "NEVI_INFO_RECORD"});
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
    args.insert(args.end(), {NEVI_INFO_BINARY, "-record"});
    args.insert(args.end(), parts[i].application.begin(), parts[i].application.end());
  }
  std::vector<std::pair<std::string, std::string>> env{{"PATH", "/usr/bin:/bin"}};
  if (!record.empty()) env.emplace_back("NEVI_INFO_RECORD", record);
  return nevi_test::runProgram(
      "/usr/bin/timeout", args,
      {.env = env, .inheritEnvironment = false, .workingDirectory = directory});
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The record at `path`, checked against the program's schema.
nlohmann::json readRecord(const std::string& path) {
  const std::string text = readFile(path);
  EXPECT_EQ(nevi_test::schemaViolations(text), "") << path;
  return nlohmann::json::parse(text);
}

// The summary's lines of the recorder, in the order written.
std::vector<std::string> summaryLines(const std::string& err) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("nevi_info: record: ")) lines.push_back(line.substr(19));
  }
  return lines;
}

TEST(RealRecord, RecordsTheWholeJobFromInsideTheApplication) {
  SKIP_WHEN_SANITIZED();
  const struct {
    std::vector<std::string> application;
    int processes;
    const char* threadLevel;
  } rows[] = {
      {{NEVI_RECORD_APP}, 4, "MPI_THREAD_SINGLE"},
      {{NEVI_RECORD_APP, "thread"}, 2, "MPI_THREAD_FUNNELED"},
      {{NEVI_RECORD_APP_MPI}, 2, "MPI_THREAD_SINGLE"},
      {{NEVI_RECORD_APP_F08}, 2, "MPI_THREAD_SINGLE"},
      {{NEVI_RECORD_APP_MPI, "thread"}, 2, "MPI_THREAD_FUNNELED"},
      {{NEVI_RECORD_APP_F08, "thread"}, 2, "MPI_THREAD_FUNNELED"},
  };
  for (const auto& row : rows) {
    // A library installed without its Fortran compiler records C alone.
    if (!NEVI_RECORD_FORTRAN && row.application[0] != NEVI_RECORD_APP) continue;
    const Scratch scratch;
    const std::string record = scratch.file("job.json");
    const ProgramResult r = launch({{row.processes, "", row.application}}, record, scratch.path());
    std::string context;
    for (const std::string& word : row.application) context += word + " ";
    context += "\n" + r.out + r.err;
    ASSERT_EQ(r.status, 0) << context;
    const std::vector<std::string> lines = summaryLines(r.err);
    ASSERT_EQ(lines.size(), 5U) << context;
    EXPECT_TRUE(lines[0].starts_with(std::to_string(row.processes) +
                                     " processes on 1 host in 1 group: "))
        << context;
    EXPECT_TRUE(lines[0].ends_with(std::string(", thread level ") + row.threadLevel)) << context;
    EXPECT_EQ(lines[2], "every process reads alike") << context;
    EXPECT_EQ(lines[4], "written to " + record) << context;
    const nlohmann::json document = readRecord(record);
    EXPECT_EQ(document["operation"], "job_snapshot");
    EXPECT_EQ(document["job"]["processes"], row.processes);
    ASSERT_EQ(document["job"]["groups"].size(), 1U);
    EXPECT_GT(document["job"]["groups"][0]["variables"].size(), 100U);
    EXPECT_EQ(document["record"]["thread_level"], row.threadLevel);
  }
}

// Without NEVI_INFO_RECORD the record goes to the working directory, named
// after the job; without a launcher the application is a job of one.
TEST(RealRecord, WritesToTheWorkingDirectoryByDefault) {
  SKIP_WHEN_SANITIZED();
  const Scratch scratch;
  const ProgramResult r = nevi_test::runProgram(
      NEVI_INFO_BINARY, {"-record", NEVI_RECORD_APP},
      {.env = {{"PATH", "/usr/bin:/bin"}}, .inheritEnvironment = false,
       .workingDirectory = scratch.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> records;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
    records.push_back(entry.path().filename().string());
  }
  ASSERT_EQ(records.size(), 1U);
  EXPECT_TRUE(records[0].starts_with("nevi_info-record.") && records[0].ends_with(".json"))
      << records[0];
  EXPECT_EQ(readRecord(scratch.file(records[0]))["job"]["processes"], 1);
  EXPECT_TRUE(summaryLines(r.err).at(0).starts_with("1 process on 1 host in 1 group: ")) << r.err;
}

// Every process's performance variables, summed with their least and
// greatest reading: Open MPI's monitoring counts each process's ten
// collective calls; MPICH declares none.
TEST(RealRecord, SumsThePerformanceVariablesOfEveryProcess) {
  SKIP_WHEN_SANITIZED();
  const Scratch scratch;
  const std::string monitoring = OPEN_MPI_BUILD ? "OMPI_MCA_pml_monitoring_enable=1" : "";
  const ProgramResult r = launch({{4, monitoring, {NEVI_RECORD_APP, "collective"}}},
                                 scratch.file("pvars.json"), scratch.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> lines = summaryLines(r.err);
  ASSERT_EQ(lines.size(), 5U) << r.err;
  const nlohmann::json variables = readRecord(scratch.file("pvars.json"))["record"]["performance_variables"];
  if (!OPEN_MPI_BUILD) {
    EXPECT_EQ(lines[3], "no performance variables could be read");
    EXPECT_TRUE(variables.empty()) << variables;
    return;
  }
  const auto calls = std::find_if(variables.begin(), variables.end(), [](const nlohmann::json& v) {
    return v["name"] == "coll_monitoring_a2a_count";
  });
  ASSERT_NE(calls, variables.end()) << variables;
  EXPECT_EQ((*calls)["sum"], 40);
  EXPECT_EQ((*calls)["min"], 10);
  EXPECT_EQ((*calls)["max"], 10);
  EXPECT_EQ((*calls)["processes"], 4);
  EXPECT_NE(lines[3].find("coll_monitoring_a2a_count 40 (least 10, most 10)"), std::string::npos)
      << r.err;
}

// A record is a job snapshot: -compare reads two of them as it reads any.
TEST(RealRecord, ASettingOnSomeProcessesMakesTwoGroupsThatCompareWithTheJobWithout) {
  SKIP_WHEN_SANITIZED();
  const std::string setting = OPEN_MPI_BUILD ? "OMPI_MCA_coll_tuned_priority=31"
                                             : "MPIR_CVAR_BCAST_INTRA_ALGORITHM=binomial";
  const std::string name = OPEN_MPI_BUILD ? "coll_tuned_priority" : "MPIR_CVAR_BCAST_INTRA_ALGORITHM";
  const Scratch scratch;
  const ProgramResult r = launch({{2, setting}, {2, ""}}, scratch.file("set.json"), scratch.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> lines = summaryLines(r.err);
  ASSERT_EQ(lines.size(), 5U) << r.err;
  EXPECT_TRUE(lines[0].starts_with("4 processes on 1 host in 2 groups: ")) << r.err;
  EXPECT_EQ(lines[1], "1 setting: " + setting) << r.err;
  EXPECT_NE(lines[2].find("differs between groups: " + name + " (2 values)"), std::string::npos)
      << r.err;
  const nlohmann::json document = readRecord(scratch.file("set.json"));
  ASSERT_EQ(document["job"]["groups"].size(), 2U);
  EXPECT_EQ(document["job"]["groups"][0]["ranks"], "0-1");
  EXPECT_EQ(document["job"]["groups"][1]["ranks"], "2-3");

  const ProgramResult plain = launch({{4, ""}}, scratch.file("plain.json"), scratch.path());
  ASSERT_EQ(plain.status, 0) << plain.err;
  const ProgramResult same = nevi_test::runProgram(
      NEVI_INFO_BINARY, {"-compare", scratch.file("plain.json"), scratch.file("plain.json")});
  EXPECT_EQ(same.status, 0) << same.out << same.err;
  const ProgramResult compared = nevi_test::runProgram(
      NEVI_INFO_BINARY, {"-compare", scratch.file("plain.json"), scratch.file("set.json")});
  EXPECT_EQ(compared.status, 1) << compared.out << compared.err;
  EXPECT_NE(compared.out.find(name), std::string::npos) << compared.out;
}

// The application's status is the job's, with its record written; an
// application that ends without MPI_Finalize leaves none, and says so. The
// first process to end always says it; the launcher may kill the others
// before they can, once one has ended without MPI_Finalize.
TEST(RealRecord, TheApplicationsEndIsTheJobs) {
  SKIP_WHEN_SANITIZED();
  {
    const Scratch scratch;
    const ProgramResult r =
        launch({{2, "", {NEVI_RECORD_APP, "fail"}}}, scratch.file("fail.json"), scratch.path());
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    EXPECT_TRUE(std::filesystem::exists(scratch.file("fail.json"))) << r.err;
  }
  {
    const Scratch scratch;
    const ProgramResult r = launch({{2, "", {NEVI_RECORD_APP, "unfinished"}}},
                                   scratch.file("unfinished.json"), scratch.path());
    EXPECT_FALSE(std::filesystem::exists(scratch.file("unfinished.json"))) << r.err;
    const std::string said =
        ": the application ended without MPI_Finalize: no record of its job was written\n";
    EXPECT_TRUE(r.err.find("nevi_info: record: process 0" + said) != std::string::npos ||
                r.err.find("nevi_info: record: process 1" + said) != std::string::npos)
        << r.err;
  }
}

// Started by the other library's launcher, each process of the application
// is a job of its own: none records itself as the job, each says why, and
// the application runs as it would without the recorder.
TEST(RealRecord, AJobThatFellApartIsNotRecorded) {
  SKIP_WHEN_SANITIZED();
  if (std::string(NEVI_OTHER_LAUNCHER).empty()) GTEST_SKIP() << "no other library's launcher";
  const Scratch scratch;
  std::vector<std::string> args{TIMEOUT_SECONDS, NEVI_OTHER_LAUNCHER};
  if (!OPEN_MPI_BUILD) args.insert(args.end(), {"--allow-run-as-root", "--oversubscribe"});
  args.insert(args.end(), {"-n", "2", NEVI_INFO_BINARY, "-record", NEVI_RECORD_APP});
  const ProgramResult r = nevi_test::runProgram(
      "/usr/bin/timeout", args,
      {.env = {{"PATH", "/usr/bin:/bin"}, {"NEVI_INFO_RECORD", scratch.file("apart.json")}},
       .inheritEnvironment = false, .workingDirectory = scratch.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string said =
      OPEN_MPI_BUILD
          ? "nevi_info: the launcher announced 2 processes (PMI_SIZE=2), but Open MPI, which this "
            "nevi_info uses, started a job of 1: start it with Open MPI's own launcher (mpirun), "
            "or with srun --mpi=pmix (no record is written)\n"
          : "nevi_info: the launcher announced 2 processes (OMPI_COMM_WORLD_SIZE=2), but MPICH, "
            "which this nevi_info uses, started a job of 1: start it with MPICH's own launcher "
            "(mpiexec), or with srun --mpi=pmi2 (no record is written)\n";
  const size_t first = r.err.find(said);
  EXPECT_NE(first, std::string::npos) << r.err;
  EXPECT_NE(r.err.find(said, first + 1), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("nevi_info: record:"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(scratch.file("apart.json")));
}

// An application built for the other library is refused before it starts,
// with one line in each process, never a crash inside it.
TEST(RealRecord, RefusesAnApplicationOfTheOtherLibrary) {
  SKIP_WHEN_SANITIZED();
  if (std::string(NEVI_RECORD_OTHER_APP).empty()) GTEST_SKIP() << "no compiler of the other MPI";
  const Scratch scratch;
  const ProgramResult r =
      launch({{2, "", {NEVI_RECORD_OTHER_APP}}}, scratch.file("other.json"), scratch.path());
  EXPECT_NE(r.status, 0);
  const std::string line = std::string("nevi_info: -record: ") + NEVI_RECORD_OTHER_APP +
                           (OPEN_MPI_BUILD ? " needs MPICH (libmpich.so.12), and this nevi_info "
                                             "records Open MPI: run it under the nevi_info built "
                                             "for MPICH\n"
                                           : " needs Open MPI (libmpi.so.40), and this nevi_info "
                                             "records MPICH: run it under the nevi_info built "
                                             "for Open MPI\n");
  EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(scratch.file("other.json")));
}

}  // namespace
