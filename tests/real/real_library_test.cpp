// The real program against the real library: every operation finishes with
// status 0 and prints what the library declares, counted here with direct
// tool-interface calls that share no code with the program.
#include <gtest/gtest.h>
#include <mpi.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

using nevi_test::ProgramResult;
using nevi_test::runProgram;

struct Declared {
  int variables = 0;
  int variablesWithText = 0;  // descriptions that do not begin with NUL, newline or '@'
  std::vector<std::string> variableNames;
  std::vector<std::string> categoryNames;
};

const Declared& declared() {
  static const Declared result = [] {
    Declared d;
    int provided = 0;
    MPI_T_init_thread(MPI_THREAD_SINGLE, &provided);
    MPI_T_cvar_get_num(&d.variables);
    for (int i = 0; i < d.variables; ++i) {
      char name[256] = "";
      char desc[2048] = "";
      int nameLen = sizeof name;
      int descLen = sizeof desc;
      int verbosity = 0, bind = 0, scope = 0;
      MPI_Datatype datatype;
      if (MPI_T_cvar_get_info(i, name, &nameLen, &verbosity, &datatype, nullptr, desc, &descLen,
                              &bind, &scope) != MPI_SUCCESS) {
        continue;
      }
      d.variableNames.push_back(name);
      if (desc[0] != '\0' && desc[0] != '\n' && desc[0] != '@') ++d.variablesWithText;
    }
    int categories = 0;
    MPI_T_category_get_num(&categories);
    for (int i = 0; i < categories; ++i) {
      char name[256] = "";
      int nameLen = sizeof name;
      int cvars = 0, pvars = 0, subcategories = 0;
      if (MPI_T_category_get_info(i, name, &nameLen, nullptr, nullptr, &cvars, &pvars,
                                  &subcategories) == MPI_SUCCESS) {
        d.categoryNames.push_back(name);
      }
    }
    MPI_T_finalize();
    return d;
  }();
  return result;
}

ProgramResult run(const std::vector<std::string>& args, bool showHidden = false) {
  std::vector<std::pair<std::string, std::string>> env;
  if (showHidden) env.emplace_back("NEVI_INFO_SHOW_HIDDEN", "1");
  return runProgram(NEVI_INFO_BINARY, args, {.env = env});
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

int countLines(const std::string& text, const std::string& line) {
  int n = 0;
  for (const std::string& l : lines(text)) n += (l == line);
  return n;
}

TEST(RealLibrary, DeclaresVariablesAndCategories) {
  EXPECT_GT(declared().variables, 0);
  EXPECT_GT(declared().categoryNames.size(), 0u);
}

TEST(RealLibrary, CategoryIndexNamesEveryCategory) {
  const ProgramResult r = run({"-c"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> expected{
      "Tessar MPI Library has following environment variable categories:"};
  for (const std::string& name : declared().categoryNames) expected.push_back(name);
  EXPECT_EQ(lines(r.out), expected);
}

TEST(RealLibrary, ShortTableHasARowForEveryDescribedVariable) {
  const ProgramResult r = run({}, /*showHidden=*/true);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> out = lines(r.out);
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[0],
            " | NAME                                           | DEFAULT VALUE | DATA TYPE |");
  EXPECT_EQ(out.size() - 2, static_cast<size_t>(declared().variablesWithText));
}

TEST(RealLibrary, FullListingHasAnEntryForEveryVariable) {
  const ProgramResult r = run({"-a", "-e"}, /*showHidden=*/true);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(countLines(r.out, "  MPI Datatype:"), declared().variables);
}

TEST(RealLibrary, DefaultRunsFinish) {
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"-a"}, {"-e"}, {"-v"}}) {
    const ProgramResult r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
  }
}

TEST(RealLibrary, LooksUpAKnownVariable) {
  ASSERT_FALSE(declared().variableNames.empty());
  const std::string& name = declared().variableNames.back();
  const ProgramResult r = run({"-v", name}, /*showHidden=*/true);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(countLines(r.out, "  MPI Datatype:"), 1) << r.out;
}

TEST(RealLibrary, UnknownVariableIsNotFound) {
  const ProgramResult r = run({"-v", "no_such_variable_anywhere"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "Didn't find \"no_such_variable_anywhere\" variable\n");
}

TEST(RealLibrary, EveryCategoryCanBeShown) {
  for (const std::string& name : declared().categoryNames) {
    // Names holding '-' would be taken for options on the command line.
    if (name.find('-') != std::string::npos) continue;
    const ProgramResult r = run({"-c", name, "-a"}, /*showHidden=*/true);
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    EXPECT_EQ(lines(r.out).at(0), std::string(80, '*')) << name;
  }
}

TEST(RealLibrary, UnknownCategoryIsNotFound) {
  const ProgramResult r = run({"-c", "no_such_category_anywhere"});
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.out, "Didn't find \"no_such_category_anywhere\" category\n");
}

}  // namespace
