// The one rule that reads conditions from descriptions, held against every
// description the real library declares: what it reads, each variable with
// its condition, is the list in the fixture, reviewed by hand for false
// readings (gates_mpich.txt, gates_openmpi.txt). A new reading, or one
// lost, fails here.
#include <gtest/gtest.h>
#include <mpi.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "nevi_info/family/verdict/gates.h"
#include "tests/support/run_program.h"

namespace {

#ifdef OPEN_MPI
constexpr const char* FIXTURE = NEVI_REAL_FIXTURES "/gates_openmpi.txt";
#else
constexpr const char* FIXTURE = NEVI_REAL_FIXTURES "/gates_mpich.txt";
#endif

bool declared(const char* name, size_t length, const void* context) {
  return static_cast<const std::set<std::string>*>(context)->count(std::string(name, length)) > 0;
}

TEST(Gates, TheRuleReadsTheConditionsOfTheFixture) {
  const nevi_test::ProgramResult r =
      nevi_test::runProgram(NEVI_INFO_BINARY, {"-json", "-a"}, {});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json document = nlohmann::json::parse(r.out);
  std::set<std::string> names;
  for (const auto& variable : document["variables"]) names.insert(variable["name"]);
  std::set<std::string> read;
  for (const auto& variable : document["variables"]) {
    if (!variable["description"].is_string()) continue;
    const std::string description = variable["description"];
    Gate gate{};
    if (!readGate(description.c_str(), declared, &names, &gate)) continue;
    read.insert(variable["name"].get<std::string>() + ": " +
                (gate.mustHold ? "only if " : "ignored if ") +
                std::string(gate.variable, gate.variableLength) + " is " +
                std::string(gate.value, gate.valueLength));
  }
  std::set<std::string> expected;
  std::ifstream in(FIXTURE);
  ASSERT_TRUE(in) << FIXTURE;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') expected.insert(line);
  }
  std::ostringstream got;
  for (const std::string& line : read) got << line << "\n";
  EXPECT_EQ(read, expected) << "the rule reads:\n" << got.str();
}

}  // namespace
