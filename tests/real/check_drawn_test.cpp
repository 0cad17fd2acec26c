// -check's verdicts on settings drawn at random, each held against a real
// MPI_Init run alone with that one setting (the judge of
// check_agreement_test.cpp): settings of random declared variables with
// values from the variable's enumeration and description, sizes with
// suffixes, overflowing numbers, booleans in odd cases, empty and long
// texts, component lists with typos and '^', misspelt names and prefixes,
// and (Open MPI) some as a line of a parameter file in a temporary HOME.
//   - MPI_Init fails: the check must call the setting a problem;
//   - MPI_Init says the value of the named variable will be ignored: a
//     problem too;
//   - the named variable moved: the setting took, so its verdict is not
//     unknown, refused or ignored;
//   - nothing moved and the name reaches no variable: a problem.
// Settings of variables the library never reads are drawn too, and judged
// by the truth of each rule: MPICH's variables of the device categories it
// was not built with, Open MPI's of components the system's file or a
// selection beside them leaves out (which a job of two processes under the
// launcher no longer describes after MPI_Init), and the forced algorithms
// of the tuned collectives, with and without the rules that read them.
// The test command draws a fixed number of cases from a fixed seed;
// NEVI_DRAWN_SEED and NEVI_DRAWN_CASES draw others by hand, and every
// failure names the seed and the case to run again.
#include <gtest/gtest.h>
#include <mpi.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/real/judge_values.h"
#include "tests/real/real_build.h"
#include "tests/support/run_program.h"

namespace {

using nevi_test::ProgramResult;
using Environment = std::vector<std::pair<std::string, std::string>>;

constexpr const char* PREFIX = OPEN_MPI_BUILD ? "OMPI_MCA_" : "";

// Cases of the test command: a couple of minutes per library.
constexpr unsigned FIXED_SEED = 27;
constexpr int FIXED_CASES = OPEN_MPI_BUILD ? 40 : 120;

struct Declared {
  std::string name, description;
  MPI_Datatype datatype = MPI_DATATYPE_NULL;
  std::vector<std::string> items;  // the enumeration's item names
  bool perObject = false;
};

// Every control variable the library declares, asked directly.
const std::vector<Declared>& declared() {
  static const std::vector<Declared> variables = [] {
    std::vector<Declared> found;
    int provided = 0;
    if (MPI_T_init_thread(MPI_THREAD_SINGLE, &provided) != MPI_SUCCESS) return found;
    int count = 0;
    MPI_T_cvar_get_num(&count);
    for (int i = 0; i < count; ++i) {
      char name[256] = "";
      char description[4096] = "";
      int nameLen = sizeof name;
      int descLen = sizeof description;
      int verbosity = 0, binding = 0, scope = 0;
      Declared d;
      MPI_T_enum enumtype = MPI_T_ENUM_NULL;
      if (MPI_T_cvar_get_info(i, name, &nameLen, &verbosity, &d.datatype, &enumtype, description,
                              &descLen, &binding, &scope) != MPI_SUCCESS) {
        continue;
      }
      d.name = name;
      d.description = description;
      d.perObject = binding != MPI_T_BIND_NO_OBJECT;
      int items = 0;
      char enumName[256] = "";
      int enumNameLen = sizeof enumName;
      if (enumtype != MPI_T_ENUM_NULL &&
          MPI_T_enum_get_info(enumtype, &items, enumName, &enumNameLen) == MPI_SUCCESS) {
        for (int item = 0; item < items; ++item) {
          int value = 0;
          char itemName[256] = "";
          int itemLen = sizeof itemName;
          if (MPI_T_enum_get_item(enumtype, item, &value, itemName, &itemLen) == MPI_SUCCESS) {
            d.items.emplace_back(itemName);
          }
        }
      }
      if (!d.perObject) found.push_back(d);
    }
    MPI_T_finalize();
    return found;
  }();
  return variables;
}

bool isDeclared(const std::string& name) {
  return std::any_of(declared().begin(), declared().end(),
                     [&](const Declared& d) { return d.name == name; });
}

// The components of an Open MPI framework, from the variables named
// FRAMEWORK_COMPONENT_...
std::vector<std::string> componentsOf(const std::string& framework) {
  std::set<std::string> components;
  for (const Declared& d : declared()) {
    if (d.name.rfind(framework + "_", 0) != 0) continue;
    const std::string rest = d.name.substr(framework.size() + 1);
    const std::string component = rest.substr(0, rest.find('_'));
    if (component != "base" && !component.empty() && component != rest)
      components.insert(component);
  }
  return {components.begin(), components.end()};
}

bool isFramework(const Declared& d) {
  return d.description.rfind("Default selection set of components for the", 0) == 0;
}

struct Case {
  std::string name, value;  // the environment's name, or the file's
  bool inFile = false;
  std::string variable;  // the variable the setting names when spelt right
};

class Drawer {
 public:
  explicit Drawer(unsigned seed) : random_(seed) {}

  Case draw() {
    const std::vector<Declared>& all = declared();
    const Declared& d = all[pick(all.size())];
    Case c{PREFIX + d.name, value(d), false, d.name};
    const int twist = static_cast<int>(pick(10));
    if (twist == 0) c.name = swapped(c.name, OPEN_MPI_BUILD ? 9 : 10);            // the name
    if (twist == 1) c.name = swapped(c.name.substr(0, 9), 0) + c.name.substr(9);  // the prefix
    if (OPEN_MPI_BUILD && twist >= 7) {
      c.inFile = true;
      c.name = twist == 7 ? swapped(d.name, 0) : d.name;
    }
    return c;
  }

 private:
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
  template <typename T>
  const T& any(const std::vector<T>& list) {
    return list[pick(list.size())];
  }

  // Two neighbouring letters swapped, at or after `from`.
  std::string swapped(std::string text, size_t from) {
    if (text.size() < from + 2) return text;
    const size_t at = from + pick(text.size() - from - 1);
    std::swap(text[at], text[at + 1]);
    return text;
  }

  std::string oddCase(std::string word) {
    for (char& ch : word) {
      if (pick(2) == 0) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    return word;
  }

  std::string descriptionWord(const Declared& d) {
    std::vector<std::string> words;
    std::istringstream in(d.description);
    for (std::string word; in >> word;) {
      word.erase(std::remove_if(word.begin(), word.end(),
                                [](char ch) {
                                  return !std::isalnum(static_cast<unsigned char>(ch)) && ch != '_';
                                }),
                 word.end());
      if (!word.empty()) words.push_back(word);
    }
    return words.empty() ? "x" : any(words);
  }

  std::string value(const Declared& d) {
    if (OPEN_MPI_BUILD && isFramework(d)) {
      std::vector<std::string> components = componentsOf(d.name);
      if (components.empty()) components = {"self"};
      const std::string one = any(components);
      const std::vector<std::string> lists = {one,
                                              "^" + one,
                                              "self," + one,
                                              swapped(one, 0),
                                              one + ",^self",
                                              "self," + swapped(one, 0)};
      return any(lists);
    }
    if (!d.items.empty() && pick(3) != 0) {
      const std::string item = any(d.items);
      return pick(3) == 0 ? oddCase(item) : pick(4) == 0 ? swapped(item, 0) : item;
    }
    if (d.datatype == MPI_CHAR) {
      const std::vector<std::string> texts = {
          "", std::string(2100, 'a'), "lo", "/tmp", "/nonexistent", "a,b", descriptionWord(d)};
      return any(texts);
    }
    if (d.datatype == MPI_C_BOOL || pick(4) == 0) {
      const std::vector<std::string> words = {"yes", "Yes", "TRUE", "tRuE",    "on", "0",
                                              "1",   "no",  "y",    "enabled", "2"};
      return any(words);
    }
    const std::vector<std::string> numbers = {"0",   "1",  "-1", "010",        "0x10",
                                              "64k", "2M", "1g", "4294967296", "99999999999",
                                              "abc", "",   "+3", "65536",      "-5"};
    return any(numbers);
  }

  std::mt19937 random_;
};

Environment baseEnvironment(const std::string& home) {
  return {{"PATH", "/usr/bin:/bin"}, {"HOME", home}};
}

// A run ended after a bounded time: a library may hang in MPI_Init.
ProgramResult runBounded(const std::vector<std::string>& command, const Environment& env) {
  std::vector<std::string> args = {"-s", "KILL", "120"};
  args.insert(args.end(), command.begin(), command.end());
  return nevi_test::runProgram("/usr/bin/timeout", args, {.env = env, .inheritEnvironment = false});
}

// The first word of the check's line for the setting, or empty.
std::string verdictOf(const std::string& out, const Case& c) {
  const std::string setting = c.name + "=" + c.value.substr(0, 40);
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.find(setting) != std::string::npos) return line.substr(0, line.find(' '));
  }
  return "";
}

unsigned seedFromEnvironment() {
  const char* text = std::getenv("NEVI_DRAWN_SEED");
  return text != nullptr ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : FIXED_SEED;
}

int casesFromEnvironment() {
  const char* text = std::getenv("NEVI_DRAWN_CASES");
  return text != nullptr ? std::atoi(text) : FIXED_CASES;
}

// The judge's and the check's runs of one case, in a HOME of its own.
struct Runs {
  ProgramResult judged, checked;
};

Runs runCase(const Case& c, const std::string& home) {
  std::filesystem::create_directories(home + "/.openmpi");
  Environment env = baseEnvironment(home);
  std::ofstream(home + "/.openmpi/mca-params.conf")
      << (c.inFile ? c.name + " = " + c.value + "\n" : "");
  if (!c.inFile) env.emplace_back(c.name, c.value);
  return {runBounded({NEVI_JUDGE_BINARY}, env), runBounded({NEVI_INFO_BINARY, "-check"}, env)};
}

// The cases run four at a time, each mostly waiting for MPI_Init, and are
// judged in order.
constexpr int AT_ONCE = 4;

// The drawn cases are judged in six shards, each its own test that ctest
// runs beside the others: shard S takes the cases whose place in the drawing
// leaves S when divided by six, so the cases are those of one drawing.
constexpr int SHARDS = 6;
class DrawnShard : public ::testing::TestWithParam<int> {};

TEST_P(DrawnShard, EachVerdictAsMpiInitJudgesIt) {
  ASSERT_FALSE(declared().empty());
  const std::string home = ::testing::TempDir() + "nevi_drawn_home_" + std::to_string(getpid());
  std::filesystem::create_directories(home + "/.openmpi");
  const unsigned seed = seedFromEnvironment();
  // Values that change from one start to the next by themselves say
  // nothing of a setting: two runs without any tell them.
  const ProgramResult plain = runBounded({NEVI_JUDGE_BINARY}, baseEnvironment(home));
  ASSERT_EQ(plain.status, 0) << plain.err;
  const auto before = valuesOf(plain.out);
  const auto again = valuesOf(runBounded({NEVI_JUDGE_BINARY}, baseEnvironment(home)).out);
  Drawer drawer(seed);
  const int cases = casesFromEnvironment();
  std::vector<Case> drawn;
  std::vector<int> places;
  for (int i = 0; i < cases; ++i) {
    Case c = drawer.draw();
    if (i % SHARDS != GetParam()) continue;
    drawn.push_back(std::move(c));
    places.push_back(i);
  }
  std::vector<Runs> runs(drawn.size());
  for (size_t first = 0; first < drawn.size(); first += AT_ONCE) {
    std::vector<std::future<Runs>> started;
    for (size_t i = first; i < drawn.size() && i < first + AT_ONCE; ++i) {
      started.push_back(std::async(std::launch::async, runCase, drawn[i],
                                   home + "_" + std::to_string(i - first)));
    }
    for (size_t i = first; i < drawn.size() && i < first + AT_ONCE; ++i) {
      runs[i] = started[i - first].get();
    }
  }
  for (size_t i = 0; i < drawn.size(); ++i) {
    const Case& c = drawn[i];
    const ProgramResult& judged = runs[i].judged;
    const ProgramResult& checked = runs[i].checked;
    const bool initFails = judged.status != 0;
    const auto after = valuesOf(judged.out);
    bool moved = false;
    if (!initFails) {
      const auto was = before.find(c.variable);
      const auto now = after.find(c.variable);
      const auto second = again.find(c.variable);
      moved = was != before.end() && now != after.end() && second != again.end() &&
              was->second == second->second && now->second != was->second;
    }
    const std::string name = c.inFile ? c.name : c.name.substr(std::string(PREFIX).size());
    const bool reachesNothing =
        (c.inFile || c.name.rfind(PREFIX, 0) == 0) ? !isDeclared(name) : true;
    const std::string verdict = verdictOf(checked.out, c);
    // Open MPI's notice while MPI_Init runs: "An invalid value was given
    // for NAME.  This\nvalue will be ignored."
    const bool libraryIgnores = !initFails && !reachesNothing &&
                                judged.err.find("given for " + name + ".") != std::string::npos &&
                                judged.err.find("will be ignored") != std::string::npos;
    SCOPED_TRACE("seed " + std::to_string(seed) + ", case " + std::to_string(places[i]) + ": " +
                 (c.inFile ? "file line " : "") + c.name + "=" + c.value.substr(0, 60) +
                 "\nMPI_Init " + (initFails ? "fails: " + judged.err.substr(0, 400) : "works") +
                 (moved ? ", the variable moved" : "") + "\n" + checked.out + checked.err);
    ASSERT_TRUE(checked.status == 0 || checked.status == 1) << "the check itself failed";
    const bool problem = checked.status == 1;
    if (initFails) {
      EXPECT_TRUE(problem) << "MPI_Init fails, the check passes";
    } else if (libraryIgnores) {
      EXPECT_TRUE(problem) << "MPI_Init ignores the value, the check passes";
    } else if (moved) {
      EXPECT_TRUE(verdict != "unknown" && verdict != "refused" && verdict != "ignored")
          << "MPI_Init takes it, the check says " << verdict;
    } else if (reachesNothing) {
      EXPECT_TRUE(problem) << "the setting reaches nothing, the check passes";
    }
  }
  std::filesystem::remove_all(home);
  for (int slot = 0; slot < AT_ONCE; ++slot) {
    std::filesystem::remove_all(home + "_" + std::to_string(slot));
  }
}

// The variables that categories `names` list, by name.
std::set<std::string> membersOf(const std::set<std::string>& names) {
  std::set<std::string> members;
  int provided = 0;
  // MPICH cannot open the tool interface again once it was closed: this
  // session holds it open for the process, the declared variables read
  // inside it.
  if (MPI_T_init_thread(MPI_THREAD_SINGLE, &provided) != MPI_SUCCESS) return members;
  static_cast<void>(declared());
  int count = 0;
  MPI_T_category_get_num(&count);
  for (int c = 0; c < count; ++c) {
    char name[256] = "";
    char description[4096] = "";
    int nameLen = sizeof name, descLen = sizeof description;
    int cvars = 0, pvars = 0, subcategories = 0;
    if (MPI_T_category_get_info(c, name, &nameLen, description, &descLen, &cvars, &pvars,
                                &subcategories) != MPI_SUCCESS ||
        names.count(name) == 0 || cvars <= 0) {
      continue;
    }
    std::vector<int> indices(static_cast<size_t>(cvars));
    if (MPI_T_category_get_cvars(c, cvars, indices.data()) != MPI_SUCCESS) continue;
    for (const int index : indices) {
      char variable[256] = "";
      char text[4096] = "";
      int variableLen = sizeof variable, textLen = sizeof text;
      int verbosity = 0, binding = 0, scope = 0;
      MPI_Datatype datatype = MPI_DATATYPE_NULL;
      MPI_T_enum enumtype = MPI_T_ENUM_NULL;
      if (MPI_T_cvar_get_info(index, variable, &variableLen, &verbosity, &datatype, &enumtype, text,
                              &textLen, &binding, &scope) == MPI_SUCCESS) {
        members.insert(variable);
      }
    }
  }
  return members;
}

// One drawn setting of a variable never read, with what is set beside it.
struct InertCase {
  Environment settings;  // the last one is judged
  bool inert;            // the rule's truth, where no run can show it
  bool component;        // a component's variable: a job of two shows the truth
};

std::vector<InertCase> drawInert(unsigned seed, int cases) {
  std::mt19937 random(seed);
  const auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  std::vector<const Declared*> pool;
  const std::set<std::string> devices = membersOf({"CH3", "NEMESIS", "CH4_OFI"});
  const std::set<std::string> launchers = {"MPIR_CVAR_CH3_PORT_RANGE",
                                           "MPIR_CVAR_CH3_INTERFACE_HOSTNAME",
                                           "MPIR_CVAR_NEMESIS_TCP_NETWORK_IFACE"};
  for (const Declared& d : declared()) {
    // Not mtl's: with pml ob1 the mtl framework is never opened, and its
    // components stay described whatever the selection.
    const bool component = d.name.starts_with("pml_ucx_") || d.name.starts_with("osc_pt2pt_") ||
                           d.name.starts_with("osc_ucx_") || d.name.starts_with("btl_tcp_") ||
                           (d.name.starts_with("coll_tuned_") && d.name.ends_with("_algorithm"));
    if (OPEN_MPI_BUILD ? component : devices.count(d.name) > 0 && launchers.count(d.name) == 0) {
      if (d.datatype != MPI_CHAR) pool.push_back(&d);
    }
  }
  std::vector<InertCase> drawn;
  for (int i = 0; i < cases && !pool.empty(); ++i) {
    const Declared& d = *pool[pick(pool.size())];
    const std::string value = d.datatype == MPI_C_BOOL ? "1" : std::to_string(1 + pick(4));
    InertCase c{{{PREFIX + d.name, value}}, true, d.name.starts_with("btl_tcp_") ||
                                                      d.name.starts_with("pml_") ||
                                                      d.name.starts_with("osc_")};
    if (d.name.starts_with("btl_tcp_")) {
      // tcp is left out only when a selection beside it says so.
      c.inert = pick(2) == 0;
      c.settings.insert(c.settings.begin(), {"OMPI_MCA_btl", c.inert ? "self,vader" : "self,vader,tcp"});
    } else if (d.name.starts_with("coll_tuned_")) {
      c.inert = pick(2) == 0;
      if (!c.inert) c.settings.insert(c.settings.begin(), {"OMPI_MCA_coll_tuned_use_dynamic_rules", "1"});
    }
    drawn.push_back(c);
  }
  return drawn;
}

INSTANTIATE_TEST_SUITE_P(DrawnSettings, DrawnShard, ::testing::Range(0, SHARDS));

// Sharded as the drawn verdicts are: shard S takes the cases of one drawing
// whose place leaves S when divided by six.
class InertShard : public ::testing::TestWithParam<int> {};

TEST_P(InertShard, InertOnesAsTheRulesTruthHasIt) {
  const unsigned seed = seedFromEnvironment();
  const std::string home = ::testing::TempDir() + "nevi_drawn_inert_" + std::to_string(getpid());
  std::filesystem::create_directories(home);
  const std::vector<InertCase> cases = drawInert(seed, OPEN_MPI_BUILD ? 8 : 16);
  ASSERT_FALSE(cases.empty());
  for (size_t i = GetParam(); i < cases.size(); i += SHARDS) {
    const InertCase& c = cases[i];
    Environment env = baseEnvironment(home);
    env.insert(env.end(), c.settings.begin(), c.settings.end());
    const auto& [name, value] = c.settings.back();
    const ProgramResult checked = runBounded({NEVI_INFO_BINARY, "-check"}, env);
    Case shown{name, value, false, name};
    const std::string verdict = verdictOf(checked.out, shown);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", case " + std::to_string(i) + ": " + name +
                 "=" + value + "\n" + checked.out + checked.err);
    ASSERT_TRUE(checked.status == 0 || checked.status == 1) << "the check itself failed";
    // A setting MPI_Init refuses is a problem of another kind.
    if (verdict == "refused") continue;
    bool truth = c.inert;
    if (c.component) {
      std::vector<std::string> launch = {"--allow-run-as-root", "--oversubscribe", "-n", "2",
                                         NEVI_JUDGE_BINARY};
      launch.insert(launch.begin(), NEVI_LAUNCHER);
      const ProgramResult job = runBounded(launch, env);
      if (job.status != 0) continue;
      truth = valuesOf(job.out).count(name.substr(std::string(PREFIX).size())) == 0;
    }
    // A setting never read is a problem: inert, or another problem it has
    // besides (a version variable's setting is ignored).
    if (truth) {
      EXPECT_EQ(checked.status, 1);
      EXPECT_TRUE(verdict != "ok" && verdict != "unverified") << "never read, the check says "
                                                                << verdict;
    } else {
      EXPECT_NE(verdict, "inert") << "read, the check calls it inert";
    }
  }
  std::filesystem::remove_all(home);
}

INSTANTIATE_TEST_SUITE_P(DrawnSettings, InertShard, ::testing::Range(0, SHARDS));

}  // namespace
