// The real program against the real library: every operation finishes with
// status 0 and prints what the library declares, counted here with direct
// tool-interface calls that share no code with the program. Every JSON
// document is also validated against the program's schema.
#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/real/real_build.h"
#include "tests/support/json_schema.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using nevi_test::ProgramResult;
using nevi_test::runProgram;
using nlohmann::json;

// The expected side of the tests on control variables and categories, filled by declared(). Two
// ways of counting live here side by side: variableNames and categoryNames hold just what the
// library answered for, without gaps, while nameAt and categoriesOf keep a slot for each index.
// With three variables of which index 1 is refused, variableNames has two names and nameAt three,
// the middle one empty. members and categoryNames are filled in the same pass, so one position
// serves both.
struct Declared {
  // The library's own count, so indices it then refuses to describe are included.
  int variables = 0;
  int variablesWithText = 0;  // descriptions that do not begin with NUL, newline or '@'
  std::vector<std::string> variableNames;
  std::vector<std::string> categoryNames;
  std::vector<std::string> nameAt;                     // by variable index; "" when refused
  std::vector<std::vector<int>> members;               // by position in categoryNames
  std::vector<std::vector<std::string>> categoriesOf;  // by variable index, in category order
};

// The walk runs on the first call and its result is kept in a function-local static, so later
// calls cost nothing and the reference stays valid while tests run. It opens and closes the tool
// interface itself and needs no MPI_Init, which the standard allows.
const Declared& declared() {
  static const Declared result = [] {
    Declared d;
    int provided = 0;
    MPI_T_init_thread(MPI_THREAD_SINGLE, &provided);
    MPI_T_cvar_get_num(&d.variables);
    // Sized before the loop, because a refused index skips the rest of its pass and must still
    // leave an empty name and an empty list at its position.
    d.nameAt.resize(d.variables);
    d.categoriesOf.resize(d.variables);
    for (int i = 0; i < d.variables; ++i) {
      // The buffers and lengths are declared inside the loop on purpose. Each length goes in as
      // the room available and comes back as the length of the text, so one carried over from the
      // last variable would cut the next name short.
      char name[256] = "";
      char desc[2048] = "";
      int nameLen = sizeof name;
      int descLen = sizeof desc;
      int verbosity = 0, bind = 0, scope = 0;
      MPI_Datatype datatype;
      // The enumeration is not wanted here, hence the null pointer. A refusal is no failure of the
      // walk: the index stays in the count and simply has no name.
      if (MPI_T_cvar_get_info(i, name, &nameLen, &verbosity, &datatype, nullptr, desc, &descLen,
                              &bind, &scope) != MPI_SUCCESS) {
        continue;
      }
      d.variableNames.push_back(name);
      d.nameAt[i] = name;
      // The first character alone decides: an empty description has NUL there and is not counted,
      // nor is one starting with '@'. The short table's row count is held against this number.
      if (desc[0] != '\0' && desc[0] != '\n' && desc[0] != '@') ++d.variablesWithText;
    }
    int categories = 0;
    MPI_T_category_get_num(&categories);
    for (int i = 0; i < categories; ++i) {
      char name[256] = "";
      int nameLen = sizeof name;
      int cvars = 0, pvars = 0, subcategories = 0;
      // The null pointers leave out the description and its length; the three counts come back
      // even though just the one for control variables is used.
      if (MPI_T_category_get_info(i, name, &nameLen, nullptr, nullptr, &cvars, &pvars,
                                  &subcategories) != MPI_SUCCESS) {
        continue;
      }
      d.categoryNames.push_back(name);
      // A negative count would turn into a huge size on conversion, so it becomes 0. The call
      // below is made for a positive count alone, and if it fails the list is emptied but still
      // stored, which keeps members in step with categoryNames.
      std::vector<int> members(std::max(cvars, 0));
      if (cvars > 0 && MPI_T_category_get_cvars(i, cvars, members.data()) != MPI_SUCCESS)
        members.clear();
      // Indices outside the range are passed over here, as they would write outside categoriesOf,
      // but remain in members. Since categories are visited by rising index, a variable listed by
      // the categories at 2 and 5 gets their names in that order, the order the JSON test expects.
      for (const int v : members)
        if (v >= 0 && v < d.variables) d.categoriesOf[v].push_back(name);
      d.members.push_back(members);
    }
    // Pairs with the MPI_T_init_thread above. What was learnt is copied into strings and integers,
    // so nothing in the result depends on the interface still being open.
    MPI_T_finalize();
    return d;
  }();
  return result;
}

using Environment = std::vector<std::pair<std::string, std::string>>;

// Every run starts from an empty environment holding `env` alone, so that no
// variable of the machine's (an MPIR_CVAR_ or OMPI_MCA_ setting above all)
// changes what the library holds or what the check finds.
ProgramResult runClean(const std::string& path, const std::vector<std::string>& args,
                       const Environment& env) {
  return runProgram(path, args, {.env = env, .inheritEnvironment = false});
}

// The usual way to run the program. env is taken by value, so the hidden-level switch is added to
// a copy and the caller's list stays as it was.
ProgramResult run(const std::vector<std::string>& args, bool showHidden = false,
                  Environment env = {}) {
  if (showHidden) env.emplace_back("NEVI_INFO_SHOW_HIDDEN", "1");
  return runClean(NEVI_INFO_BINARY, args, env);
}

// A final newline adds no empty entry, while a blank line in the middle is kept: "a\n\nb\n" gives
// "a", "" and "b". The tests that compare line counts rely on both.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// Whether `text` starts with `lead` and the name `lead` ends with ends there:
// "did you mean X" must not pass for a suggestion of X_Y.
bool startsWithName(const std::string& text, const std::string& lead) {
  // The order of the checks matters: after the first two, text is known to be longer than lead, so
  // reading the character at lead.size() is within the string.
  if (!text.starts_with(lead)) return false;
  if (text.size() == lead.size()) return true;
  // The cast is needed because std::isalnum is undefined for negative values, which a plain char
  // can hold. Digits count as part of a name too, so a lead ending in "=1" does not match a text
  // that goes on as "=10".
  const unsigned char next = static_cast<unsigned char>(text[lead.size()]);
  return !std::isalnum(next) && next != '_';
}

// Whole lines are compared, leading blanks included, so a name that is merely part of a longer
// line is not counted.
int countLines(const std::string& text, const std::string& line) {
  int n = 0;
  for (const std::string& l : lines(text)) n += (l == line);
  return n;
}

// The document a successful run printed: status 0, nothing on standard
// error, and one document valid against the schema.
json documentOf(const ProgramResult& r) {
  // These are EXPECT checks because the ASSERT forms return without a value and cannot be used in
  // a function that returns one. A run that failed therefore still reaches the parse, which throws
  // on text that is not JSON and so fails the test as well.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(nevi_test::schemaViolations(r.out), "");
  return json::parse(r.out);
}

// Keeps the library's order and any repeats. An index out of range makes at() throw instead of
// reading past the end, and a refused variable contributes an empty name.
std::vector<std::string> memberNames(const std::vector<int>& members) {
  std::vector<std::string> names;
  for (const int v : members) names.push_back(declared().nameAt.at(v));
  return names;
}

// Guards the rest of the suite: with nothing declared, loops over these lists would run no checks
// and pass.
TEST(RealLibrary, DeclaresVariablesAndCategories) {
  EXPECT_GT(declared().variables, 0);
  EXPECT_GT(declared().categoryNames.size(), 0u);
}

// The two vectors are compared whole, so a missing, extra or reordered category fails, not just a
// wrong count.
TEST(RealLibrary, CategoryIndexNamesEveryCategory) {
  const ProgramResult r = run({"-c"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> expected{
      "Tessar MPI Library has following environment variable categories:"};
  for (const std::string& name : declared().categoryNames) expected.push_back(name);
  EXPECT_EQ(lines(r.out), expected);
}

TEST(RealLibrary, ShortTableHasARowForEveryDescribedVariable) {
  // The expected count was taken over all levels, so the run has to show the hidden level to match
  // it.
  const ProgramResult r = run({}, /*showHidden=*/true);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> out = lines(r.out);
  // This has to stop the test: out.size() - 2 is unsigned and would wrap round for fewer than two
  // lines, and out[0] would not exist. The 2 stands for the lines that are not rows, so 52 lines
  // mean 50 described variables.
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[0],
            " | NAME                                           | DEFAULT VALUE | DATA TYPE |");
  EXPECT_EQ(out.size() - 2, static_cast<size_t>(declared().variablesWithText));
}

TEST(RealLibrary, FullListingHasAnEntryForEveryVariable) {
  const ProgramResult r = run({"-a", "-e"}, /*showHidden=*/true);
  EXPECT_EQ(r.status, 0) << r.err;
  // The datatype line serves as the mark of one entry, which makes counting it the same as
  // counting entries.
  EXPECT_EQ(countLines(r.out, "  MPI Datatype:"), declared().variables);
}

TEST(RealLibrary, DefaultRunsFinish) {
  // The first, empty list is a run without arguments. No hidden level is asked for here, so these
  // runs cover what a user gets by default.
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"-a"}, {"-e"}, {"-v"}}) {
    const ProgramResult r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
  }
}

TEST(RealLibrary, LooksUpAKnownVariable) {
  ASSERT_FALSE(declared().variableNames.empty());
  // Taken from variableNames and not from nameAt, so it cannot be the empty name of a refused
  // index. The lookup shows the hidden level because nothing here tells which level this variable
  // has, and exactly one entry must come back.
  const std::string& name = declared().variableNames.back();
  const ProgramResult r = run({"-v", name}, /*showHidden=*/true);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(countLines(r.out, "  MPI Datatype:"), 1) << r.out;
}

TEST(RealLibrary, UnknownVariableIsNotFound) {
  const ProgramResult r = run({"-v", "no_such_variable_anywhere"});
  // The exact status is part of the expectation here, while the test of an unknown category
  // accepts whatever is not 0.
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "Didn't find \"no_such_variable_anywhere\" variable\n");
}

// Each run mostly waits for the library to open its components, so the
// categories are shown several at a time: the same runs, in seconds.
// Every category's view, in eight shards that ctest runs side by side:
// shard S shows the categories whose place in the index leaves S when
// divided by eight, four at a time (each run mostly waits for the library
// to open).
constexpr int CATEGORY_SHARDS = 8;
class CategoryShard : public ::testing::TestWithParam<int> {};

TEST_P(CategoryShard, EachCanBeShown) {
  std::vector<std::string> names;
  const std::vector<std::string>& all = declared().categoryNames;
  for (size_t i = GetParam(); i < all.size(); i += CATEGORY_SHARDS) {
    // Names holding '-' would be taken for options on the command line.
    if (all[i].find('-') == std::string::npos) names.push_back(all[i]);
  }
  std::vector<ProgramResult> results(names.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&] {
      for (size_t i = next++; i < names.size(); i = next++)
        results[i] = run({"-c", names[i], "-a"}, /*showHidden=*/true);
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(results[i].status, 0) << names[i] << ": " << results[i].err;
    EXPECT_EQ(lines(results[i].out).at(0), std::string(80, '*')) << names[i];
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCategory, CategoryShard, ::testing::Range(0, CATEGORY_SHARDS));

TEST(RealLibrary, JsonListsEveryVariableWithTheCategoriesListingIt) {
  const json document =
      documentOf(runClean(NEVI_INFO_BINARY, {"-json"}, {{"NEVI_INFO_SHOW_HIDDEN", "1"}}));
  const json& variables = document.at("variables");
  // Stops here on a mismatch because the loop uses the same i for nameAt and categoriesOf, which
  // have exactly that many slots.
  ASSERT_EQ(variables.size(), static_cast<size_t>(declared().variables));
  for (size_t i = 0; i < variables.size(); ++i) {
    const json& v = variables[i];
    // Position and index must agree before anything else is compared; otherwise the lines below
    // would hold one variable against another.
    ASSERT_EQ(v.at("index"), i);
    EXPECT_EQ(v.at("own_name"), declared().nameAt[i]);
    // The vector becomes a JSON array, so the order of the categories is compared too, and a
    // variable in no category must show an empty array.
    EXPECT_EQ(v.at("categories"), json(declared().categoriesOf[i])) << v.at("own_name");
  }
}

// Two runs that differ in the setting alone: one must show the value, the other must not. Without
// the second, a program that ignored the setting would pass whenever the default happened to be
// the same.
TEST(RealLibrary, JsonShowsAValueSetInTheEnvironment) {
#ifdef OPEN_MPI
  // Open MPI's environment names carry a prefix that the variable's own name lacks; on MPICH the
  // two are the same.
  const std::string variable = "btl_tcp_if_include", setting = "OMPI_MCA_btl_tcp_if_include";
  const std::string value = "lo";
  const json expected = "lo";
#else
  const std::string variable = "MPIR_CVAR_ASYNC_PROGRESS", setting = variable;
  const std::string value = "1";
  // A number, not text: the JSON values 1 and "1" are unequal, so this also checks that an integer
  // variable is printed as an integer.
  const json expected = 1;
#endif
  const auto valueShown = [&](const std::vector<std::pair<std::string, std::string>>& env) {
    const json document = documentOf(runClean(NEVI_INFO_BINARY, {"-json", "-v", variable}, env));
    return document.at("variables").at(0).at("value");
  };
  // Goes into both runs, so that the level shown is not a second difference between them.
  const std::pair<std::string, std::string> hidden{"NEVI_INFO_SHOW_HIDDEN", "1"};
  EXPECT_EQ(valueShown({hidden, {setting, value}}), expected);
  EXPECT_NE(valueShown({hidden}), expected) << "the library's default is the value set";
}

TEST(RealLibrary, JsonCategoryIndexAndViewListTheMembers) {
  const json index = documentOf(runClean(NEVI_INFO_BINARY, {"-json", "-c"}, {}));
  const json& categories = index.at("categories");
  ASSERT_EQ(categories.size(), declared().categoryNames.size());
  for (size_t i = 0; i < categories.size(); ++i) {
    EXPECT_EQ(categories[i].at("name"), declared().categoryNames[i]);
    // Names are compared in the order in which the library lists a category's members, and an
    // empty category must give an empty array.
    EXPECT_EQ(categories[i].at("variables"), json(memberNames(declared().members[i])))
        << declared().categoryNames[i];
  }
  // The view of the category with the most members shows each of them at
  // the hidden level. Names holding '-' would be taken for options.
  size_t largest = 0;
  // The comparison is strict, so among equals the earlier one stays: sizes 3, 7, 7 choose position
  // 1.
  for (size_t i = 0; i < declared().members.size(); ++i) {
    if (declared().categoryNames[i].find('-') == std::string::npos &&
        declared().members[i].size() > declared().members[largest].size())
      largest = i;
  }
  const std::string& name = declared().categoryNames.at(largest);
  const json view = documentOf(
      runClean(NEVI_INFO_BINARY, {"-json", "-c", name}, {{"NEVI_INFO_SHOW_HIDDEN", "1"}}));
  // Proves that the key is there and has one element before the next line uses operator[], which
  // on a constant document is undefined for a missing key.
  ASSERT_EQ(view.at("categories").size(), 1u);
  EXPECT_EQ(view["categories"][0].at("name"), name);
  std::vector<std::string> shown;
  for (const json& v : view.at("variables")) shown.push_back(v.at("own_name"));
  // The view must follow the category's own order of members, not merely hold the same set.
  EXPECT_EQ(shown, memberNames(declared().members[largest]));
}

TEST(RealLibrary, UnknownCategoryIsNotFound) {
  const ProgramResult r = run({"-c", "no_such_category_anywhere"});
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.out, "Didn't find \"no_such_category_anywhere\" category\n");
}

// The rows of a table below name the library they hold for; a build runs
// those of the library it links.
TEST(RealLibrary, SettingsInTheEnvironmentShowInTheValues) {
  // A row is the setting as put into the environment and the line it must produce. The two differ
  // where an older prefix is used: MPICH_ASYNC_PROGRESS and MPIR_PARAM_ASYNC_PROGRESS both have to
  // reach MPIR_CVAR_ASYNC_PROGRESS.
  const struct {
    bool openMpi;
    std::string name, value, line;
  } rows[] = {
      {false, "MPIR_CVAR_ASYNC_PROGRESS", "1", "MPIR_CVAR_ASYNC_PROGRESS = 1"},
      {false, "MPICH_ASYNC_PROGRESS", "1", "MPIR_CVAR_ASYNC_PROGRESS = 1"},
      {false, "MPIR_PARAM_ASYNC_PROGRESS", "1", "MPIR_CVAR_ASYNC_PROGRESS = 1"},
      {true, "OMPI_MCA_btl_tcp_if_include", "lo", "btl_tcp_if_include = lo"},
  };
  // One run without settings serves all the rows. The line a row expects must be absent from it,
  // or finding that line later would prove nothing about the setting.
  const ProgramResult unset = run({"-values"});
  for (const auto& row : rows) {
    if (row.openMpi != OPEN_MPI_BUILD) continue;
    EXPECT_EQ(countLines(unset.out, row.line), 0) << row.line << " without " << row.name;
    const ProgramResult r = run({"-values"}, false, {{row.name, row.value}});
    EXPECT_EQ(r.status, 0) << row.name << ": " << r.err;
    EXPECT_EQ(countLines(r.out, row.line), 1) << row.name;
  }
}

// -changed shows what the library holds: MPICH reports a text's default
// whatever is set, so the text is named as a setting it cannot show, and
// the last line claims nothing of every variable; Open MPI holds the text
// as set, and -changed shows it.
TEST(RealLibrary, ChangedNamesTheSettingsItCannotShow) {
  if (OPEN_MPI_BUILD) {
    // The system's parameter files change variables of their own.
    const ProgramResult r = run({"-changed"}, false, {{"OMPI_MCA_btl_tcp_if_include", "lo"}});
    EXPECT_EQ(r.status, 0) << r.err;
    // The whole line is pinned: the value held, the default, which is empty, and the variable of
    // the environment the value came from.
    EXPECT_EQ(countLines(r.out,
                         "btl_tcp_if_include = lo (default empty, from "
                         "OMPI_MCA_btl_tcp_if_include)"),
              1)
        << r.out;
    EXPECT_EQ(r.out.find("not shown"), std::string::npos) << r.out;
    return;
  }
  const ProgramResult r = run({"-changed"}, false,
                              {{"MPIR_CVAR_DEFAULT_THREAD_LEVEL", "multiple"},
                               {"MPIR_CVAR_CH3_EAGER_MAX_MSG_SIZE", "1000"}});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> shown = lines(r.out);
  // Exactly two lines, the value that changed and the setting that cannot be shown; a closing line
  // of any kind would be a third. The checks below index both, so the test stops here otherwise.
  ASSERT_EQ(shown.size(), 2u) << r.out;
  // The text ends at "(default " so that the number the library has as its default is not fixed
  // here.
  EXPECT_TRUE(shown[0].starts_with("MPIR_CVAR_CH3_EAGER_MAX_MSG_SIZE = 1000 (default ")) << r.out;
  EXPECT_TRUE(shown[1].starts_with("MPIR_CVAR_DEFAULT_THREAD_LEVEL=multiple: not shown: "))
      << r.out;
}

// Each level of detail, hidden variables shown or not, is a test of its own.
struct ListLevel {
  std::vector<std::string> level;
  bool showHidden;
};
const ListLevel LIST_LEVELS[] = {{{}, false}, {{"-e"}, false}, {{}, true}};
class ValuesAtLevel : public ::testing::TestWithParam<ListLevel> {};

TEST_P(ValuesAtLevel, HaveOneLinePerVariableTheListShows) {
  const auto& [level, showHidden] = GetParam();
  std::vector<std::string> listed;
  std::vector<std::string> args = level;
  args.push_back("-v");
  for (const std::string& line : lines(run(args, showHidden).out))
    if (!line.empty() && line[0] != ' ') listed.push_back(line);
  args = level;
  args.push_back("-values");
  const ProgramResult r = run(args, showHidden);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<std::string> named;
  for (const std::string& line : lines(r.out)) named.push_back(line.substr(0, line.find(" = ")));
  EXPECT_FALSE(named.empty());
  EXPECT_EQ(named, listed);
}

INSTANTIATE_TEST_SUITE_P(RealLibrary, ValuesAtLevel, ::testing::ValuesIn(LIST_LEVELS));

TEST(RealLibrary, CheckJudgesEachSetting) {
  const struct {
    bool openMpi;
    std::string name, value;
    std::string finding;  // the start of the one finding
    int status;
  } rows[] = {
      {false, "MPIR_CVAR_ASYNC_PROGRESS", "1", "ok MPIR_CVAR_ASYNC_PROGRESS=1", 0},
      {false, "MPIR_CVAR_ASYNC_PROGRES", "1",
       "unknown MPIR_CVAR_ASYNC_PROGRES=1: no such variable; did you mean "
       "MPIR_CVAR_ASYNC_PROGRESS",
       1},
      // MPICH cannot read the word: it refuses the opening, and MPI_Init
      // would abort.
      {false, "MPIR_CVAR_ASYNC_PROGRESS", "banana",
       "refused MPIR_CVAR_ASYNC_PROGRESS=banana: refused by the library: Unable to parse", 1},
      {false, "MPIR_CVAR_IBCAST_TREE_TYPE", "knomial_1",
       "unverified MPIR_CVAR_IBCAST_TREE_TYPE=knomial_1: MPIR_CVAR_IBCAST_TREE_TYPE reports", 0},
      {true, "OMPI_MCA_btl_tcp_if_include", "lo", "ok OMPI_MCA_btl_tcp_if_include=lo", 0},
      {true, "OMPI_MCA_btl_tcp_if_inclde", "lo",
       "unknown OMPI_MCA_btl_tcp_if_inclde=lo: no such variable; did you mean "
       "OMPI_MCA_btl_tcp_if_include",
       1},
      {true, "OMPI_MCA_mpi_leave_pinned", "bogus",
       "ignored OMPI_MCA_mpi_leave_pinned=bogus: mpi_leave_pinned holds auto", 1},
      {true, "OMPI_MCA_btl_tcp_eager_limit", "64k", "ok OMPI_MCA_btl_tcp_eager_limit=64k", 0},
      {true, "OMPI_MCA_btl_tcp_put_limit", "18446744073709551615",
       "ok OMPI_MCA_btl_tcp_put_limit=18446744073709551615", 0},
      // Open MPI reads an integer as strtoull in base 0, then a size letter.
      {true, "OMPI_MCA_btl_tcp_eager_limit", "0x10k", "ok OMPI_MCA_btl_tcp_eager_limit=0x10k", 0},
      // MPICH's other names, under each of its prefixes, judged as the
      // variable they name (a text MPICH reports the default of).
      {false, "MPIR_CVAR_NAMEPUB_DIR", "/tmp",
       "unverified MPIR_CVAR_NAMEPUB_DIR=/tmp: MPIR_CVAR_NAMESERV_FILE_PUBDIR reports", 0},
      {false, "MPICH_NAMEPUB_DIR", "/tmp",
       "unverified MPICH_NAMEPUB_DIR=/tmp: MPIR_CVAR_NAMESERV_FILE_PUBDIR reports", 0},
      {false, "MPIR_CVAR_NETWORK_IFACE", "lo",
       "unverified MPIR_CVAR_NETWORK_IFACE=lo: MPIR_CVAR_NEMESIS_TCP_NETWORK_IFACE reports", 0},
      {false, "MPIR_PARAM_NETWORK_IFACE", "lo",
       "unverified MPIR_PARAM_NETWORK_IFACE=lo: MPIR_CVAR_NEMESIS_TCP_NETWORK_IFACE reports", 0},
      // Both libraries read an empty value as 0, which need not be the
      // default.
      {false, "MPIR_CVAR_POLLS_BEFORE_YIELD", "",
       "misread MPIR_CVAR_POLLS_BEFORE_YIELD=: the library reads an empty value as 0, not as its "
       "default 1000",
       1},
      // (MPIR_CVAR_CH4_OFI_MAX_RMA_SEP_CTX, default 0 too, is inert under ch4:ucx.)
      {false, "MPIR_PARAM_MAX_SMP_BCAST_MSG_SIZE", "",
       "ok MPIR_PARAM_MAX_SMP_BCAST_MSG_SIZE= (the library reads an empty value as 0, its "
       "default)",
       0},
      {true, "OMPI_MCA_btl_tcp_eager_limit", "",
       "misread OMPI_MCA_btl_tcp_eager_limit=: the library reads an empty value as 0, not as its "
       "default 65536",
       1},
      {true, "OMPI_MCA_mpi_show_handle_leaks", "",
       "ok OMPI_MCA_mpi_show_handle_leaks= (the library reads an empty value as false, its "
       "default)",
       0},
      // A prefix misspelt in any shape, or in the wrong case.
      {false, "mpir_cvar_polls_before_yield", "777",
       "unknown mpir_cvar_polls_before_yield=777: no such variable; did you mean "
       "MPIR_CVAR_POLLS_BEFORE_YIELD",
       1},
      {true, "OMPI_MCAb_tl_vader_flags", "1",
       "unknown OMPI_MCAb_tl_vader_flags=1: no such variable; did you mean "
       "OMPI_MCA_btl_vader_flags",
       1},
  };
  for (const auto& row : rows) {
    if (row.openMpi != OPEN_MPI_BUILD) continue;
    const ProgramResult r = run({"-check"}, false, {{row.name, row.value}});
    // The settings of the system's parameter files (Open MPI) come after
    // the environment's, each with its place.
    std::vector<std::string> out;
    for (const std::string& line : lines(r.out)) {
      if (line.find(" /etc/openmpi/") == std::string::npos) out.push_back(line);
    }
    ASSERT_EQ(out.size(), 2u) << row.name << "\n" << r.out << r.err;
    EXPECT_TRUE(startsWithName(out[0], row.finding)) << out[0];
    EXPECT_NE(out[1].find(" setting"), std::string::npos) << out[1];
    EXPECT_EQ(r.status, row.status) << row.name;
  }
}

// The names of an ordinary environment (a shell's, compilers', OpenMP's, a
// scheduler's, the MPI stacks' own wrappers') are no settings of either
// library, misspelt or not: the check finds nothing among them.
TEST(RealLibrary, CheckFindsNothingInAnOrdinaryEnvironment) {
  Environment env;
  for (const char* name :
       {"HOME", "USER", "SHELL", "TERM", "LANG", "PWD", "HOSTNAME", "LOGNAME", "EDITOR", "TMPDIR",
        "LD_LIBRARY_PATH", "CC", "CXX", "FC", "CFLAGS", "OMP_NUM_THREADS", "OMP_PROC_BIND",
        "MKL_NUM_THREADS", "SLURM_JOB_ID", "SLURM_NTASKS", "I_MPI_PIN", "MPI_HOME", "MPICH_CC",
        "MPICH_CXX", "OMPI_CC", "OMPI_CXX", "OMPI_FC",
        "CUDA_VISIBLE_DEVICES", "MODULEPATH", "MANPATH", "PKG_CONFIG_PATH", "PYTHONPATH",
        "SPACK_ROOT", "MPIR_HOME", "OMPIX"}) {
    env.emplace_back(name, "1");
  }
  env.emplace_back("PATH", "/usr/bin:/bin");
  const ProgramResult r = run({"-check"}, false, env);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  for (const std::string& line : lines(r.out)) {
    EXPECT_TRUE(line.starts_with("ok /etc/openmpi/") || line.starts_with("No settings") ||
                line.find(" settings: ") != std::string::npos)
        << line;
  }
}

// Runs the check as a job of one process, first as it is and then with a misspelt setting. The
// typo is put into the launcher's environment and has to reach the process from there.
TEST(RealLibrary, CheckUnderTheLauncherFindsOnlyTheUsersTypo) {
  const std::vector<std::string> launch =
      OPEN_MPI_BUILD ? std::vector<std::string>{"--allow-run-as-root", "--oversubscribe", "-n", "1",
                                                NEVI_INFO_BINARY,      "-check"}
                     : std::vector<std::string>{"-n", "1", NEVI_INFO_BINARY, "-check"};
  const std::pair<std::string, std::string> typo =
      OPEN_MPI_BUILD ? std::pair{"OMPI_MCA_btl_tcp_if_inclde", "lo"}
                     : std::pair{"MPIR_CVAR_ASYNC_PROGRES", "1"};
  // Open MPI's launcher looks for its remote shell on PATH even to start a
  // local process.
  Environment env{{"PATH", "/usr/bin:/bin"}};
  // Picks out three verdicts and leaves the other lines alone, so findings of "ok" for what the
  // launcher sets, and the summary, are not counted as complaints.
  const auto complaints = [](const std::string& out) {
    std::vector<std::string> found;
    for (const std::string& line : lines(out))
      if (line.starts_with("ignored ") || line.starts_with("unknown ") ||
          line.starts_with("conflict "))
        found.push_back(line);
    return found;
  };

  // What the launcher itself exports is nothing wrong.
  const ProgramResult plain = runClean(NEVI_LAUNCHER, launch, env);
  EXPECT_EQ(plain.status, 0) << plain.out << plain.err;
  EXPECT_EQ(complaints(plain.out), std::vector<std::string>{}) << plain.out;

  // Added to the same environment, so the typo is the one difference between the two runs.
  env.push_back(typo);
  const ProgramResult caught = runClean(NEVI_LAUNCHER, launch, env);
  EXPECT_EQ(caught.status, 1) << caught.out << caught.err;
  const std::vector<std::string> found = complaints(caught.out);
  // Exactly one complaint: the typo must be found, and the launcher's own variables must not be
  // reported beside it.
  ASSERT_EQ(found.size(), 1u) << caught.out;
  EXPECT_TRUE(found[0].starts_with("unknown " + typo.first + "=" + typo.second + ": ")) << found[0];
}

TEST(RealLibrary, FindListsTheMatchingVariables) {
  // The MPICH word is in lower case while the variable is in capitals, so that row also checks
  // that the search ignores case.
  const struct {
    bool openMpi;
    std::string word, name;
  } rows[] = {
      {false, "async", "MPIR_CVAR_ASYNC_PROGRESS"},
      {true, "leave_pinned", "mpi_leave_pinned"},
  };
  for (const auto& row : rows) {
    if (row.openMpi != OPEN_MPI_BUILD) continue;
    const ProgramResult r = run({"-find", row.word});
    EXPECT_EQ(r.status, 0) << r.err;
    // The name has to stand alone on its line, and once.
    EXPECT_EQ(countLines(r.out, row.name), 1) << r.out;
  }
  // Shows the hidden level so that the widest set of variables is searched and still nothing
  // matches.
  const ProgramResult none = run({"-find", "no_such_word_anywhere"}, /*showHidden=*/true);
  EXPECT_EQ(none.status, 255);
  EXPECT_EQ(none.out, "No variable matches \"no_such_word_anywhere\"\n");
}

TEST(RealLibrary, VersionNamesTheLibraryAndTheStandard) {
  // MPI allows this call and MPI_Get_version before MPI_Init, so the test process never has to
  // start MPI to know what to expect.
  char text[MPI_MAX_LIBRARY_VERSION_STRING] = "";
  int length = 0;
  MPI_Get_library_version(text, &length);
  // The library's text can run over several lines and the program is held to the first. Without a
  // newline, find gives npos and the whole text is taken.
  const std::string firstLine = std::string(text).substr(0, std::string(text).find('\n'));
  int major = 0, minor = 0;
  MPI_Get_version(&major, &minor);

  const ProgramResult r = run({"-version"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> out = lines(r.out);
  ASSERT_EQ(out.size(), 3u) << r.out;
  EXPECT_TRUE(out[0].starts_with("nevi_info ")) << out[0];
  EXPECT_EQ(out[1], firstLine);
  EXPECT_NE(out[1].find(OPEN_MPI_BUILD ? "Open MPI" : "MPICH"), std::string::npos) << out[1];
  EXPECT_EQ(out[2], "MPI standard " + std::to_string(major) + "." + std::to_string(minor));
}

TEST(RealLibrary, FailedLookupsSuggestCloseNames) {
  const struct {
    bool openMpi;
    std::string kind, name, suggestion;
  } rows[] = {
      {false, "variable", "MPIR_CVAR_ASYNC_PROGRES", "MPIR_CVAR_ASYNC_PROGRESS"},
      {false, "category", "COLECTIVE", "COLLECTIVE"},
      {true, "variable", "btl_tcp_if_inclde", "btl_tcp_if_include"},
      {true, "category", "opal_nett", "opal_net"},
  };
  for (const auto& row : rows) {
    if (row.openMpi != OPEN_MPI_BUILD) continue;
    // The kind chooses the option as well as the word in the message, so a single loop covers both
    // lookups.
    const ProgramResult r = run({row.kind == "variable" ? "-v" : "-c", row.name});
    EXPECT_EQ(r.out, "Didn't find \"" + row.name + "\" " + row.kind + "\n");
    // The suggestion is looked for on standard error, while standard output must hold the plain
    // message and nothing else.
    EXPECT_TRUE(startsWithName(r.err, "Did you mean " + row.suggestion)) << r.err;
    if (row.kind == "variable") {
      EXPECT_EQ(r.status, 255);
    } else {
      EXPECT_NE(r.status, 0);
    }
  }
}

// ---- The judge: what a real MPI_Init does with the same settings.

// Every "NAME = VALUE" line of a run of the judge or of -values.
std::map<std::string, std::string> valuesOf(const std::string& out) {
  // "btl_tcp_links = 3" has its separator at 13, so the name is the first 13 characters and the
  // value starts at 16. The first separator counts, which keeps a value containing " = " whole.
  // Lines without one are passed over, and of two lines with the same name the later wins.
  std::map<std::string, std::string> values;
  for (const std::string& line : lines(out)) {
    const size_t equals = line.find(" = ");
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 3);
  }
  return values;
}

// Open MPI's runtime needs a PATH to start, and reads a user file from
// HOME: each run gets one that holds nothing unless a test puts it there.
Environment withBasics(Environment env, const std::string& home = "/nonexistent") {
  // Shared by the judge and by the program's run that is compared with it, so both start the
  // library under the same conditions.
  env.insert(env.begin(), {{"PATH", "/usr/bin:/bin"}, {"HOME", home}});
  return env;
}

// A status other than 0 means that MPI did not start with these settings; with status 0, the
// output is the values held after MPI_Init.
ProgramResult judge(const Environment& env, const std::string& home = "/nonexistent") {
  return runClean(NEVI_JUDGE_BINARY, {}, withBasics(env, home));
}

TEST(RealLibrary, TheJudgeShowsWhatTheProgramShowsBeforeMpiInit) {
  const ProgramResult judged = judge({});
  ASSERT_EQ(judged.status, 0) << judged.err;
  // The judge prints variables of all levels, so the program has to show the hidden ones or they
  // would look as if MPI_Init had declared them.
  const ProgramResult listed =
      runClean(NEVI_INFO_BINARY, {"-values"}, withBasics({{"NEVI_INFO_SHOW_HIDDEN", "1"}}));
  ASSERT_EQ(listed.status, 0) << listed.err;
  const std::map<std::string, std::string> after = valuesOf(judged.out);
  const std::map<std::string, std::string> before = valuesOf(listed.out);
  // Open MPI closes the components MPI_Init does not select, which then no
  // longer answer, declares the variables of what its runtime found (one
  // per network interface, for example) and fills some in; MPICH changes
  // nothing.
  const std::vector<std::string> filledIn =
      OPEN_MPI_BUILD ? std::vector<std::string>{"ess", "pmix", "btl_tcp_if_exclude", "vprotocol"}
                     : std::vector<std::string>{};
  int compared = 0;
  // Walks the names found after MPI_Init, so those that no longer answer by then are not looked
  // at. A name that is new is accepted on Open MPI and is a failure on MPICH.
  for (const auto& [name, value] : after) {
    const auto found = before.find(name);
    if (found == before.end()) {
      EXPECT_TRUE(OPEN_MPI_BUILD) << name << " is listed after MPI_Init only";
      continue;
    }
    // Counts names present on both sides, including those whose values are then left uncompared
    // because MPI_Init fills them in.
    ++compared;
    if (std::ranges::find(filledIn, name) == filledIn.end()) {
      EXPECT_EQ(value, found->second) << name;
    }
  }
  // Keeps the test from passing on almost nothing, for instance if the two formats stopped
  // matching: with 101 variables listed before, at least 51 must have been found again.
  EXPECT_GT(compared, static_cast<int>(before.size()) / 2);
}

// Each row: a setting, and what a real MPI_Init makes of it: refused (the
// judge fails), or the value a variable then holds. These are the facts the
// check's verdicts answer to.
TEST(RealLibrary, TheJudgeSeesWhatMpiInitTakesAndRefuses) {
  // The variable is named apart from the setting because the two can differ: MPIR_CVAR_NO_LOCAL is
  // read back as MPIR_CVAR_NOLOCAL. held is the value as the judge prints it, after the library
  // converted it: 128k becomes 128 * 1024 = 131072, and binomial becomes 1.
  const struct {
    bool openMpi;
    std::string name, value;
    std::string variable, held;  // empty: MPI_Init fails
  } rows[] = {
      {false, "MPIR_CVAR_ASYNC_PROGRESS", "yes", "MPIR_CVAR_ASYNC_PROGRESS", "1"},
      {false, "MPIR_CVAR_ASYNC_PROGRESS", "Yes", "", ""},
      {false, "MPIR_CVAR_BCAST_INTRA_ALGORITHM", "binomial", "MPIR_CVAR_BCAST_INTRA_ALGORITHM",
       "1"},
      {false, "MPIR_CVAR_BCAST_INTRA_ALGORITHM", "Binomial", "", ""},
      {false, "MPIR_CVAR_CH3_EAGER_MAX_MSG_SIZE", "2k", "", ""},
      {false, "MPIR_CVAR_ENABLE_GPU", "yes", "", ""},
      {false, "MPIR_CVAR_NO_LOCAL", "1", "MPIR_CVAR_NOLOCAL", "1"},
      {false, "MPICH_PORT_RANGE", "1000:2000", "MPIR_CVAR_CH3_PORT_RANGE", "1000,2000"},
      {false, "MPICH_EVEN_ODD_CLIQUES", "1", "MPIR_CVAR_ODD_EVEN_CLIQUES", "1"},
      {true, "OMPI_MCA_btl_tcp_eager_limit", "128k", "btl_tcp_eager_limit", "131072"},
      {true, "OMPI_MCA_btl_tcp_eager_limit", "abc", "", ""},
      {true, "OMPI_MCA_btl", "self,vader,tcpp", "", ""},
      {true, "OMPI_MCA_btl", "^tcpp", "btl", "^tcpp"},
      {true, "OMPI_MCA_pml", "ob2", "", ""},
      {true, "OMPI_MCA_opal_cuda_support", "TRUE", "", ""},
      {true, "OMPI_MCA_opal_set_max_sys_limits", "yes", "", ""},
      {true, "OMPI_MCA_mpi_show_handle_leaks", "yes", "mpi_show_handle_leaks", "true"},
  };
  for (const auto& row : rows) {
    if (row.openMpi != OPEN_MPI_BUILD) continue;
    // Adds the setting to the message of each failure in this pass, which would otherwise not tell
    // the row.
    SCOPED_TRACE(row.name + "=" + row.value);
    const ProgramResult r = judge({{row.name, row.value}});
    if (row.variable.empty()) {
      EXPECT_NE(r.status, 0) << r.out;
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    // A variable the judge did not print is created empty by operator[] and so fails, as held is
    // not empty in the rows that get here.
    EXPECT_EQ(valuesOf(r.out)[row.variable], row.held);
  }
}

TEST(RealLibrary, TheJudgeReadsTheUsersParameterFile) {
  // GTEST_SKIP returns from the test, so on MPICH nothing below runs.
  if (!OPEN_MPI_BUILD) GTEST_SKIP() << "parameter files are Open MPI's";
  const nevi_test::TempDir home;
  std::filesystem::create_directory(home.path() / ".openmpi");
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the judge starts. Its last line misspells a name deliberately: the status checked below shows
  // that this does not keep MPI_Init from succeeding.
  std::ofstream(home.path() / ".openmpi" / "mca-params.conf")
      << "# the user's file\nbtl_tcp_links = 3\nbtl_tcp_eagre_limit = 5\n";
  const ProgramResult r = judge({}, home.path().string());
  ASSERT_EQ(r.status, 0) << r.err;
  // Not constant, because operator[] may insert; a variable that is missing reads as empty and
  // fails the comparison.
  std::map<std::string, std::string> values = valuesOf(r.out);
  EXPECT_EQ(values["btl_tcp_links"], "3");
  // The environment wins over the file.
  values = valuesOf(judge({{"OMPI_MCA_btl_tcp_links", "2"}}, home.path().string()).out);
  EXPECT_EQ(values["btl_tcp_links"], "2");
}

// Open MPI calls exit(2) while it opens with a directory for a parameter
// file ("input in flex scanner failed"), and dies (SIGSEGV) of CUDA support
// it was built without: the check names the setting either way and keeps
// the system file's lines, the views end with a line that says why, and a
// JSON check keeps its problems.
TEST(RealLibrary, TheLibrarysOwnEndsAreSaid) {
  if (!OPEN_MPI_BUILD) GTEST_SKIP() << "the exit while opening is Open MPI's";
  const Environment scanned = {{"OMPI_MCA_mca_base_param_files", "/tmp"}};
  ProgramResult r = run({"-check"}, false, scanned);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("refused OMPI_MCA_mca_base_param_files=/tmp: refused by the library: the "
                       "library ends the process (status 2) while reading its settings\n"),
            std::string::npos)
      << r.out;
  r = run({"-values"}, false, scanned);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("nevi_info: the MPI library ended the process while opening"),
            std::string::npos)
      << r.err;

  auto fileLines = [](const std::string& out) {
    std::vector<std::string> kept;
    for (const std::string& line : lines(out)) {
      if (line.find("/etc/openmpi/openmpi-mca-params.conf:") != std::string::npos) {
        kept.push_back(line);
      }
    }
    return kept;
  };
  const std::vector<std::string> plain = fileLines(run({"-check"}).out);
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(fileLines(run({"-check"}, false, {{"OMPI_MCA_opal_cuda_support", "1"}}).out), plain);
  // A directory where the user's file belongs ends the library's opening
  // too; it is named, and no line of the system's file is blamed for it.
  const nevi_test::TempDir directoryHome;
  std::filesystem::create_directories(directoryHome.path() / ".openmpi" / "mca-params.conf");
  r = run({"-check"}, false, {{"HOME", directoryHome.path().string()}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(fileLines(r.out), plain);
  EXPECT_NE(r.err.find("mca-params.conf: cannot be read: Is a directory"), std::string::npos)
      << r.err;

  const nevi_test::TempDir home;
  std::filesystem::create_directory(home.path() / ".openmpi");
  std::ofstream(home.path() / ".openmpi" / "mca-params.conf") << "btl_tcp_links 3\n";
  r = run({"-check", "-json"}, false, {{"HOME", home.path().string()}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(nevi_test::schemaViolations(r.out), "");
  const json document = json::parse(r.out);
  ASSERT_TRUE(document.contains("problems")) << r.out;
  EXPECT_NE(document["problems"][0].get<std::string>().find("malformed line"), std::string::npos);
}

// The performance variables and event types as a direct walk finds them,
// with the class and binding named here, not by the program's tables.
struct DeclaredObjects {
  // Class and binding are held as the words expected in the JSON document, so the tests can
  // compare strings directly.
  struct PerformanceVariable {
    std::string name, varClass, binding;
  };
  std::vector<PerformanceVariable> performanceVariables;
  std::vector<std::vector<std::string>> performanceMembers;  // by category index
  // Tells two cases apart that both leave the counts below at 0: a library without the event
  // calls, and one that has them but declares nothing.
  bool eventCalls = false;
  int events = 0, sources = 0;
  // The version of the standard, which the program's message names when there are no event calls.
  int major = 0, minor = 0;
};

// A class not in the table comes back as its number in decimal, so it shows up in a failed
// comparison and is not lost.
std::string className(int varClass) {
  const std::pair<int, const char*> names[] = {
      {MPI_T_PVAR_CLASS_STATE, "STATE"},
      {MPI_T_PVAR_CLASS_LEVEL, "LEVEL"},
      {MPI_T_PVAR_CLASS_SIZE, "SIZE"},
      {MPI_T_PVAR_CLASS_PERCENTAGE, "PERCENTAGE"},
      {MPI_T_PVAR_CLASS_HIGHWATERMARK, "HIGHWATERMARK"},
      {MPI_T_PVAR_CLASS_LOWWATERMARK, "LOWWATERMARK"},
      {MPI_T_PVAR_CLASS_COUNTER, "COUNTER"},
      {MPI_T_PVAR_CLASS_AGGREGATE, "AGGREGATE"},
      {MPI_T_PVAR_CLASS_TIMER, "TIMER"},
      {MPI_T_PVAR_CLASS_GENERIC, "GENERIC"},
  };
  for (const auto& [value, name] : names)
    if (value == varClass) return name;
  return std::to_string(varClass);
}

// Works like className, with the number as the answer for a binding the table does not have.
std::string bindingOf(int binding) {
  const std::pair<int, const char*> names[] = {
      {MPI_T_BIND_NO_OBJECT, "NO_OBJECT"},
      {MPI_T_BIND_MPI_COMM, "MPI_COMM"},
      {MPI_T_BIND_MPI_DATATYPE, "MPI_DATATYPE"},
      {MPI_T_BIND_MPI_ERRHANDLER, "MPI_ERRHANDLER"},
      {MPI_T_BIND_MPI_FILE, "MPI_FILE"},
      {MPI_T_BIND_MPI_GROUP, "MPI_GROUP"},
      {MPI_T_BIND_MPI_OP, "MPI_OP"},
      {MPI_T_BIND_MPI_REQUEST, "MPI_REQUEST"},
      {MPI_T_BIND_MPI_WIN, "MPI_WIN"},
      {MPI_T_BIND_MPI_MESSAGE, "MPI_MESSAGE"},
      {MPI_T_BIND_MPI_INFO, "MPI_INFO"},
  };
  for (const auto& [value, name] : names)
    if (value == binding) return name;
  return std::to_string(binding);
}

// Like declared(), walks once and keeps the result, opening and closing the tool interface within
// the walk.
const DeclaredObjects& declaredObjects() {
  static const DeclaredObjects result = [] {
    DeclaredObjects d;
    MPI_Get_version(&d.major, &d.minor);
    int provided = 0;
    MPI_T_init_thread(MPI_THREAD_SINGLE, &provided);
    int count = 0;
    MPI_T_pvar_get_num(&count);
    for (int i = 0; i < count; ++i) {
      char name[256] = "";
      int nameLen = sizeof name;
      int verbosity = 0, varClass = 0, binding = 0, readonly = 0, continuous = 0, atomic = 0;
      MPI_Datatype datatype;
      MPI_T_enum enumtype;
      if (MPI_T_pvar_get_info(i, name, &nameLen, &verbosity, &varClass, &datatype, &enumtype,
                              nullptr, nullptr, &binding, &readonly, &continuous,
                              &atomic) == MPI_SUCCESS)
        d.performanceVariables.push_back({name, className(varClass), bindingOf(binding)});
    }
    int categories = 0;
    MPI_T_category_get_num(&categories);
    for (int c = 0; c < categories; ++c) {
      int cvars = 0, pvars = 0, subcategories = 0;
      MPI_T_category_get_info(c, nullptr, nullptr, nullptr, nullptr, &cvars, &pvars,
                              &subcategories);
      std::vector<int> indices(std::max(pvars, 0));
      if (pvars > 0) MPI_T_category_get_pvars(c, pvars, indices.data());
      std::vector<std::string> names;
      for (const int v : indices) names.push_back(d.performanceVariables.at(v).name);
      // Stored for empty categories too, so the position in this list remains the category's
      // index.
      d.performanceMembers.push_back(names);
    }
#if defined(NEVI_HAVE_EVENTS)
    // The event calls are named inside the condition alone, since a library whose mpi.h lacks them
    // could not compile or link this code.
    d.eventCalls = true;
    MPI_T_event_get_num(&d.events);
    MPI_T_source_get_num(&d.sources);
#endif
    MPI_T_finalize();
    return d;
  }();
  return result;
}

TEST(RealLibrary, PerformanceVariablesAreListedOnceWithTheirClassAndBinding) {
  const auto& declaredVariables = declaredObjects().performanceVariables;
  // Open MPI 4.1.4 declares performance variables; the Debian MPICH is built
  // without any.
  if (OPEN_MPI_BUILD) {
    EXPECT_GT(declaredVariables.size(), 0u);
  } else {
    EXPECT_EQ(declaredVariables.size(), 0u);
  }
  const ProgramResult table = run({"-pvars"});
  EXPECT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(table.err, "");
  // A library that declares none gets a sentence in place of an empty table, so the count of lines
  // applies to the other case.
  if (declaredVariables.empty()) {
    EXPECT_EQ(table.out, "This MPI library declares no performance variables\n");
  } else {
    // The heading, the rule and one row per variable.
    EXPECT_EQ(lines(table.out).size(), declaredVariables.size() + 2);
  }
  const json document = documentOf(run({"-json", "-pvars"}));
  const json& listed = document.at("performance_variables");
  // Stops on a mismatch, as the loop indexes both lists with the same position.
  ASSERT_EQ(listed.size(), declaredVariables.size());
  for (size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(listed[i].at("name"), declaredVariables[i].name);
    EXPECT_EQ(listed[i].at("class"), declaredVariables[i].varClass) << declaredVariables[i].name;
    EXPECT_EQ(listed[i].at("binding"), declaredVariables[i].binding) << declaredVariables[i].name;
  }
  const ProgramResult full = run({"-pvars", "-a"});
  EXPECT_EQ(full.status, 0) << full.err;
  // In the full listing each name has a line of its own; a second one would mean that a variable
  // was listed twice.
  for (const auto& variable : declaredVariables)
    EXPECT_EQ(countLines(full.out, variable.name), 1) << variable.name;
}

// Compares the lists by position, so the program must keep the library's order of categories and,
// within each, of its performance variables. A category without any has to show an empty array.
TEST(RealLibrary, CategoriesNameTheirPerformanceVariables) {
  const json index = documentOf(run({"-json", "-c"}));
  const json& categories = index.at("categories");
  ASSERT_EQ(categories.size(), declaredObjects().performanceMembers.size());
  for (size_t i = 0; i < categories.size(); ++i) {
    EXPECT_EQ(categories[i].at("performance_variables"),
              json(declaredObjects().performanceMembers[i]))
        << categories[i].at("name");
  }
}

TEST(RealLibrary, EventsAnswerAsTheLibraryAllows) {
  const DeclaredObjects& d = declaredObjects();
  // MPICH 4.0.2 has the event calls and declares nothing; Open MPI 4.1.4
  // implements MPI 3.1 and has none of the calls.
  EXPECT_EQ(d.eventCalls, !OPEN_MPI_BUILD);
  const ProgramResult text = run({"-events"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.err, "");
  const json document = documentOf(run({"-json", "-events"}));
  // Null and an empty array mean different things in the document: null says that the library has
  // no event calls, an empty array that it has them and declares nothing.
  if (!d.eventCalls) {
    EXPECT_EQ(text.out, "This MPI library has no events (it implements MPI " +
                            std::to_string(d.major) + "." + std::to_string(d.minor) + ")\n");
    EXPECT_TRUE(document.at("events").is_null());
    EXPECT_TRUE(document.at("sources").is_null());
    return;
  }
  EXPECT_EQ(document.at("events").size(), static_cast<size_t>(d.events));
  EXPECT_EQ(document.at("sources").size(), static_cast<size_t>(d.sources));
  // The sentence is expected only when events and sources are both absent; with either present,
  // the counts above are what is checked.
  if (d.events == 0 && d.sources == 0) {
    EXPECT_EQ(text.out, "This MPI library declares no events\n");
  }
}

}  // namespace
