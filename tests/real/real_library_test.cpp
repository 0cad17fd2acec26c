// The real program against the real library: every operation finishes with
// status 0 and prints what the library declares, counted here with direct
// tool-interface calls that share no code with the program. Every JSON
// document is also validated against the program's schema.
#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/json_schema.h"
#include "tests/support/run_program.h"

namespace {

using nevi_test::ProgramResult;
using nevi_test::runProgram;
using nlohmann::json;

struct Declared {
  int variables = 0;
  int variablesWithText = 0;  // descriptions that do not begin with NUL, newline or '@'
  std::vector<std::string> variableNames;
  std::vector<std::string> categoryNames;
  std::vector<std::string> nameAt;                     // by variable index; "" when refused
  std::vector<std::vector<int>> members;               // by position in categoryNames
  std::vector<std::vector<std::string>> categoriesOf;  // by variable index, in category order
};

const Declared& declared() {
  static const Declared result = [] {
    Declared d;
    int provided = 0;
    MPI_T_init_thread(MPI_THREAD_SINGLE, &provided);
    MPI_T_cvar_get_num(&d.variables);
    d.nameAt.resize(d.variables);
    d.categoriesOf.resize(d.variables);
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
      d.nameAt[i] = name;
      if (desc[0] != '\0' && desc[0] != '\n' && desc[0] != '@') ++d.variablesWithText;
    }
    int categories = 0;
    MPI_T_category_get_num(&categories);
    for (int i = 0; i < categories; ++i) {
      char name[256] = "";
      int nameLen = sizeof name;
      int cvars = 0, pvars = 0, subcategories = 0;
      if (MPI_T_category_get_info(i, name, &nameLen, nullptr, nullptr, &cvars, &pvars,
                                  &subcategories) != MPI_SUCCESS) {
        continue;
      }
      d.categoryNames.push_back(name);
      std::vector<int> members(std::max(cvars, 0));
      if (cvars > 0 && MPI_T_category_get_cvars(i, cvars, members.data()) != MPI_SUCCESS)
        members.clear();
      for (const int v : members)
        if (v >= 0 && v < d.variables) d.categoriesOf[v].push_back(name);
      d.members.push_back(members);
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

// Runs the program from an environment that holds `env` alone, so the
// caller's settings of the library's variables cannot show in the document.
ProgramResult runClean(const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& env = {}) {
  return runProgram(NEVI_INFO_BINARY, args, {.env = env, .inheritEnvironment = false});
}

// The document a successful run printed: status 0, nothing on standard
// error, and one document valid against the schema.
json documentOf(const ProgramResult& r) {
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(nevi_test::schemaViolations(r.out), "");
  return json::parse(r.out);
}

std::vector<std::string> memberNames(const std::vector<int>& members) {
  std::vector<std::string> names;
  for (const int v : members) names.push_back(declared().nameAt.at(v));
  return names;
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

TEST(RealLibrary, JsonListsEveryVariableWithTheCategoriesListingIt) {
  const json document = documentOf(runClean({"-json"}, {{"NEVI_INFO_SHOW_HIDDEN", "1"}}));
  const json& variables = document.at("variables");
  ASSERT_EQ(variables.size(), static_cast<size_t>(declared().variables));
  for (size_t i = 0; i < variables.size(); ++i) {
    const json& v = variables[i];
    ASSERT_EQ(v.at("index"), i);
    EXPECT_EQ(v.at("own_name"), declared().nameAt[i]);
    EXPECT_EQ(v.at("categories"), json(declared().categoriesOf[i])) << v.at("own_name");
  }
}

TEST(RealLibrary, JsonShowsAValueSetInTheEnvironment) {
#ifdef OPEN_MPI
  const std::string variable = "btl_tcp_if_include", setting = "OMPI_MCA_btl_tcp_if_include";
  const std::string value = "lo";
  const json expected = "lo";
#else
  const std::string variable = "MPIR_CVAR_ASYNC_PROGRESS", setting = variable;
  const std::string value = "1";
  const json expected = 1;
#endif
  const auto valueShown = [&](const std::vector<std::pair<std::string, std::string>>& env) {
    const json document = documentOf(runClean({"-json", "-v", variable}, env));
    return document.at("variables").at(0).at("value");
  };
  const std::pair<std::string, std::string> hidden{"NEVI_INFO_SHOW_HIDDEN", "1"};
  EXPECT_EQ(valueShown({hidden, {setting, value}}), expected);
  EXPECT_NE(valueShown({hidden}), expected) << "the library's default is the value set";
}

TEST(RealLibrary, JsonCategoryIndexAndViewListTheMembers) {
  const json index = documentOf(runClean({"-json", "-c"}));
  const json& categories = index.at("categories");
  ASSERT_EQ(categories.size(), declared().categoryNames.size());
  for (size_t i = 0; i < categories.size(); ++i) {
    EXPECT_EQ(categories[i].at("name"), declared().categoryNames[i]);
    EXPECT_EQ(categories[i].at("variables"), json(memberNames(declared().members[i])))
        << declared().categoryNames[i];
  }
  // The view of the category with the most members shows each of them at
  // the hidden level. Names holding '-' would be taken for options.
  size_t largest = 0;
  for (size_t i = 0; i < declared().members.size(); ++i) {
    if (declared().categoryNames[i].find('-') == std::string::npos &&
        declared().members[i].size() > declared().members[largest].size())
      largest = i;
  }
  const std::string& name = declared().categoryNames.at(largest);
  const json view = documentOf(runClean({"-json", "-c", name}, {{"NEVI_INFO_SHOW_HIDDEN", "1"}}));
  ASSERT_EQ(view.at("categories").size(), 1u);
  EXPECT_EQ(view["categories"][0].at("name"), name);
  std::vector<std::string> shown;
  for (const json& v : view.at("variables")) shown.push_back(v.at("own_name"));
  EXPECT_EQ(shown, memberNames(declared().members[largest]));
}

TEST(RealLibrary, UnknownCategoryIsNotFound) {
  const ProgramResult r = run({"-c", "no_such_category_anywhere"});
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.out, "Didn't find \"no_such_category_anywhere\" category\n");
}

}  // namespace
