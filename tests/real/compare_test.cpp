// Snapshots of the real library compared: a snapshot taken with two
// settings and one taken without differ in exactly those two values, both
// ways round, and so does one snapshot against the library as it is now; a
// snapshot of the other family of libraries is one line.
#include <gtest/gtest.h>
#include <mpi.h>  // OPEN_MPI tells the library apart

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/json_schema.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using nevi_test::ProgramResult;
using nevi_test::runProgram;
using nlohmann::json;
using Environment = std::vector<std::pair<std::string, std::string>>;

ProgramResult run(const std::vector<std::string>& args, const Environment& env) {
  return runProgram(NEVI_INFO_BINARY, args, {.env = env, .inheritEnvironment = false});
}

// The settings that move two values, and the variables they reach: on Open
// MPI one comes from the environment and one from a parameter file in HOME,
// which is written once the snapshot without settings is taken (the same
// HOME for both: the library's paths name it).
struct Settings {
  Environment plain;  // the same runs without them
  Environment env;
  std::set<std::string> variables;
};

Settings settingsIn(const std::filesystem::path& home) {
#ifdef OPEN_MPI
  std::filesystem::create_directories(home / ".openmpi");
  return {{{"HOME", home.string()}},
          {{"HOME", home.string()}, {"OMPI_MCA_btl_tcp_if_include", "lo"}},
          {"btl_tcp_links", "btl_tcp_if_include"}};
#else
  (void)home;
  return {
      {},
      {{"MPIR_CVAR_BCAST_INTRA_ALGORITHM", "binomial"}, {"MPIR_CVAR_POLLS_BEFORE_YIELD", "777"}},
      {"MPIR_CVAR_BCAST_INTRA_ALGORITHM", "MPIR_CVAR_POLLS_BEFORE_YIELD"}};
#endif
}

// Writes the parameter file's line, where the library reads one.
void writeParameterFile(const std::filesystem::path& home, bool present) {
#ifdef OPEN_MPI
  const std::filesystem::path file = home / ".openmpi" / "mca-params.conf";
  if (present) {
    std::ofstream(file) << "btl_tcp_links = 2\n";
  } else {
    std::filesystem::remove(file);
  }
#else
  (void)home;
  (void)present;
#endif
}

std::string snapshot(const nevi_test::TempDir& dir, const std::string& name,
                     const Environment& env) {
  const ProgramResult r = run({"-snapshot"}, env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(nevi_test::schemaViolations(r.out), "");
  const std::string path = (dir.path() / name).string();
  std::ofstream(path) << r.out;
  return path;
}

// The names of the variables a comparison's document finds changed, after
// checking that nothing else differs and that it ended with status 1.
std::set<std::string> changedValues(const ProgramResult& r) {
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(nevi_test::schemaViolations(r.out), "");
  const json document = json::parse(r.out);
  std::set<std::string> names;
  for (const json& difference : document.at("comparison").at("differences")) {
    EXPECT_EQ(difference.at("change"), "changed") << difference.dump();
    EXPECT_EQ(difference.at("fields").size(), 1u) << difference.dump();
    EXPECT_EQ(difference.at("fields").at(0).at("field"), "value") << difference.dump();
    names.insert(difference.at("name").get<std::string>());
  }
  return names;
}

TEST(RealComparison, TwoSettingsAreExactlyTheValuesThatDifferBothWaysRound) {
  const nevi_test::TempDir dir;
  const std::filesystem::path home = dir.path() / "home";
  const Settings settings = settingsIn(home);
  const Environment& plain = settings.plain;
  const std::string without = snapshot(dir, "without.json", plain);
  writeParameterFile(home, true);
  const std::string with = snapshot(dir, "with.json", settings.env);
  EXPECT_EQ(changedValues(run({"-json", "-compare", without, with}, {})), settings.variables);
  EXPECT_EQ(changedValues(run({"-json", "-compare", with, without}, {})), settings.variables);
  // The library as it is now, with the settings, against the one taken without.
  EXPECT_EQ(changedValues(run({"-json", "-compare", without}, settings.env)), settings.variables);
  writeParameterFile(home, false);
  const ProgramResult same = run({"-compare", without}, plain);
  EXPECT_EQ(same.status, 0) << same.out << same.err;
  EXPECT_NE(same.out.find("the snapshots agree"), std::string::npos) << same.out;
}

// Values the library never writes (Open MPI 4.1.4 copies
// pml_ucx_multi_send_nb from a place it never set) differ from one process
// to the next: snapshots of one library without settings agree all the
// same, and -changed never lists such a value.
TEST(RealComparison, SixSnapshotsWithoutSettingsAgree) {
  const nevi_test::TempDir dir;
  std::vector<std::string> args = {"-compare"};
  for (int i = 0; i < 6; ++i) {
    args.push_back(snapshot(dir, "plain" + std::to_string(i) + ".json", {}));
  }
  const ProgramResult r = run(args, {});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("6 snapshots in 1 group: 0 differences"), std::string::npos) << r.out;
}

TEST(RealComparison, SixRunsOfChangedWithoutSettingsNameNoUnknownSource) {
  for (int i = 0; i < 6; ++i) {
    const ProgramResult changed = run({"-changed"}, {});
    EXPECT_EQ(changed.status, 0) << changed.err;
    EXPECT_EQ(changed.out.find("unknown source"), std::string::npos) << changed.out;
  }
}

TEST(RealComparison, TheOtherFamilyOfLibrariesIsOneLine) {
  const nevi_test::TempDir dir;
  const std::string mine = snapshot(dir, "mine.json", {});
#ifdef OPEN_MPI
  const std::string other = NEVI_SNAPSHOTS "/old.json";
  const std::string expected = mine + " holds Open MPI, " + other +
                               " holds MPICH: snapshots of different libraries are not compared\n";
#else
  const std::string other = NEVI_SNAPSHOTS "/openmpi.json";
  const std::string expected =
      mine + " holds MPICH, " + other +
      " holds Open MPI: snapshots of different libraries are not compared\n";
#endif
  const ProgramResult r = run({"-compare", mine, other}, {});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
}

}  // namespace
