// The environment check (-check) given environments no one sets by hand:
// 100,000 variables, most of them not text, and values of the longest size
// the system passes. Whatever it is given, the check finishes with status 0
// or 1, prints one line per setting it reports and the summary, nothing
// else, and opens and closes the tool interface once. The sanitizer build
// runs these too, so any read past a name or value ends the run.
//
// Linux refuses a single environment string of more than MAX_ARG_STRLEN
// bytes (32 pages: 131072, its NUL included), and the whole of argv and envp,
// strings and pointers, beyond a quarter of the stack limit (2 MiB under the
// usual 8 MiB; never more than 6 MiB). So the 100,000 variables are short and
// stay under 2 MiB in all, and the long values are eight strings of the
// longest size, 1 MiB together.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/call_record.h"
#include "tests/support/escapes.h"
#include "tests/support/fake_run.h"

namespace {

using nevi_test::FakeRun;
using nevi_test::visibleEscapes;
using Environment = std::vector<std::pair<std::string, std::string>>;

const char CATALOG[] =
    "library_version \"MPICH Version: 4.0.2\\n\"\n"
    "cvar \"MPIR_CVAR_ASYNC_PROGRESS\" MPI_INT \"\" value=0\n"
    "cvar \"MPIR_CVAR_CH3_EAGER_MAX_MSG_SIZE\" MPI_INT \"\" value=131072\n"
    "cvar \"MPIR_CVAR_POLLS_BEFORE_YIELD\" MPI_UNSIGNED \"\" value=1000\n"
    "cvar \"MPIR_CVAR_CH4_NETMOD\" MPI_CHAR \"\" value=\"ofi\"\n"
    "cvar \"MPIR_CVAR_ENABLE_GPU\" MPI_INT \"\" value=1\n"
    "cvar \"MPIR_CVAR_DEBUG_HOLD\" MPI_INT \"\" binding=MPI_T_BIND_MPI_COMM\n";

constexpr size_t LONGEST_ENTRY = 131071;  // characters, without the NUL
constexpr size_t ARGUMENT_SPACE = 2 << 20;
const char* const STATUSES[] = {"ok",         "ignored", "unknown", "conflict",
                                "unverified", "refused", "misread"};
constexpr int STATUS_COUNT = 7;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

struct Summary {
  int total = -1;
  int counts[STATUS_COUNT] = {};
};

// The counts of the summary line; a total of -1 when the line is no summary.
Summary summaryOf(const std::string& line) {
  Summary s;
  if (line == "No settings of control variables in the environment") {
    s.total = 0;
    return s;
  }
  char noun[16] = "";
  int used = 0;
  const int fields = std::sscanf(line.c_str(),
                                 "%d %15[a-z]: %d ok, %d ignored, %d unknown, %d conflict, "
                                 "%d unverified%n",
                                 &s.total, noun, &s.counts[0], &s.counts[1], &s.counts[2],
                                 &s.counts[3], &s.counts[4], &used);
  if (fields != 7 || std::string(noun) != (s.total == 1 ? "setting" : "settings")) s.total = -1;
  // The counts of refused and misread settings follow only when there are any.
  std::string rest = line.substr(static_cast<size_t>(used));
  for (int extra = 5; extra < STATUS_COUNT && s.total >= 0; ++extra) {
    const std::string tail = std::string(" ") + STATUSES[extra];
    int count = 0;
    int length = 0;
    if (std::sscanf(rest.c_str(), ", %d%n", &count, &length) == 1 &&
        rest.compare(static_cast<size_t>(length), tail.size(), tail) == 0) {
      s.counts[extra] = count;
      rest = rest.substr(static_cast<size_t>(length) + tail.size());
    }
  }
  if (!rest.empty()) s.total = -1;
  return s;
}

// The run's result and its lines, checked for what every run must do: status
// 0 or 1 (1 exactly when a setting was ignored, unknown, in conflict,
// refused or misread),
// nothing on standard error, the interface opened and closed once, and one
// line per setting, each starting with its status, before a summary that
// counts them.
std::vector<std::string> checkedSettingLines(const FakeRun& run) {
  const std::vector<std::string> out = lines(run.result.out);
  EXPECT_EQ(run.result.err, "");
  EXPECT_EQ(nevi_test::openedSessionFault(run.calls), "");
  EXPECT_TRUE(run.result.status == 0 || run.result.status == 1) << run.result.status;
  if (out.empty()) {
    ADD_FAILURE() << "no output at all";
    return {};
  }
  const Summary summary = summaryOf(out.back());
  EXPECT_EQ(static_cast<size_t>(summary.total), out.size() - 1)
      << visibleEscapes(out.back().substr(0, 200));
  int counted[STATUS_COUNT] = {};
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    const std::string& line = out[i];
    int found = -1;
    for (int s = 0; s < STATUS_COUNT; ++s)
      if (line.starts_with(std::string(STATUSES[s]) + " ")) found = s;
    EXPECT_GE(found, 0) << "line " << i + 1 << ": " << visibleEscapes(line.substr(0, 200));
    if (found >= 0) ++counted[found];
  }
  for (int s = 0; s < STATUS_COUNT; ++s) EXPECT_EQ(counted[s], summary.counts[s]) << STATUSES[s];
  const bool findings = summary.counts[1] + summary.counts[2] + summary.counts[3] +
                            summary.counts[5] + summary.counts[6] >
                        0;
  EXPECT_EQ(run.result.status, findings ? 1 : 0);
  return std::vector<std::string>(out.begin(), out.end() - 1);
}

FakeRun runCheck(const Environment& env) {
  return nevi_test::runFake({"-check"}, CATALOG, {.env = env, .inheritEnvironment = false});
}

size_t argumentBytes(const Environment& env) {
  size_t bytes = 8 * (env.size() + 4) + 4096;  // pointers, the program, the fake's two files
  for (const auto& [name, value] : env) bytes += name.size() + 1 + value.size() + 1;
  return bytes;
}

// Settings whose line is known, among the noise.
const Environment PLANTED = {
    {"MPIR_CVAR_ASYNC_PROGRESS", "0"},
    {"MPICH_POLLS_BEFORE_YIELD", "1000"},
    {"MPIR_PARAM_CH3_EAGER_MAX_MSG_SIZE", "64k"},
    {"MPIR_CVAR_ASYNC_PROGRES", "1"},
    {"MPIR_CVAR_DEBUG_HOLD", "a=b\x01\xff"},
    {"MPIR_CVAR_ENABLE_GPU", "1"},
    {"MPICH_ENABLE_GPU", "0"},
};
const char* const PLANTED_LINES[] = {
    "ok MPIR_CVAR_ASYNC_PROGRESS=0",
    "ok MPICH_POLLS_BEFORE_YIELD=1000",
    "ignored MPIR_PARAM_CH3_EAGER_MAX_MSG_SIZE=64k: MPIR_CVAR_CH3_EAGER_MAX_MSG_SIZE holds 131072",
    "unknown MPIR_CVAR_ASYNC_PROGRES=1: no such variable; did you mean MPIR_CVAR_ASYNC_PROGRESS?",
    "unverified MPIR_CVAR_DEBUG_HOLD=a=b\\x01\xff: MPIR_CVAR_DEBUG_HOLD is bound to an MPI object: "
    "its value cannot be read here",
    "conflict MPIR_CVAR_ENABLE_GPU=1: MPICH_ENABLE_GPU=0 sets MPIR_CVAR_ENABLE_GPU too, which "
    "holds 1",
    "conflict MPICH_ENABLE_GPU=0: MPIR_CVAR_ENABLE_GPU=1 sets MPIR_CVAR_ENABLE_GPU too, which "
    "holds 1",
};

TEST(EnvironmentCheck, HundredThousandVariablesOfAnyBytes) {
  std::mt19937 random(20240611);
  // Any byte but NUL; a name cannot hold '=' either.
  const auto bytes = [&](size_t length, bool name) {
    std::string text;
    while (text.size() < length) {
      const char c = static_cast<char>(1 + random() % 255);
      if (!(name && c == '=')) text += c;
    }
    return text;
  };
  Environment env = PLANTED;
  std::set<std::string> names;
  for (const auto& [name, value] : env) names.insert(name);
  while (env.size() < 100000) {
    const unsigned kind = random() % 100;
    const char* prefix = kind < 20   ? "MPIR_CVAR_"
                         : kind < 23 ? "MPIR_PARAM_"
                         : kind < 33 ? "MPICH_"
                                     : "";
    std::string name = prefix + bytes(1 + random() % 3, true);
    if (!names.insert(name).second) continue;
    env.emplace_back(std::move(name), bytes(random() % 4, false));
  }
  ASSERT_LT(argumentBytes(env), ARGUMENT_SPACE);
  size_t strict = 0, loose = 0;
  for (const auto& [name, value] : env) {
    strict += name.starts_with("MPIR_CVAR_") || name.starts_with("MPIR_PARAM_");
    loose += name.starts_with("MPICH_");
  }

  const FakeRun run = runCheck(env);
  const std::vector<std::string> settings = checkedSettingLines(run);
  // A name with a prefix that belongs to the library alone is always
  // reported; one with a prefix other software shares only when it is a
  // near miss or reaches a variable.
  EXPECT_GE(settings.size(), strict);
  EXPECT_LE(settings.size(), strict + loose);
  for (const char* line : PLANTED_LINES)
    EXPECT_EQ(std::count(settings.begin(), settings.end(), line), 1) << visibleEscapes(line);
}

TEST(EnvironmentCheck, ValuesOfTheLongestSizeAreJudgedWhole) {
  const auto entry = [](const std::string& name, char fill) {
    return std::make_pair(name, std::string(LONGEST_ENTRY - name.size() - 1, fill));
  };
  const auto nameOfLongest = [](const std::string& prefix, char fill) {
    return std::make_pair(prefix + std::string(LONGEST_ENTRY - prefix.size() - 2, fill),
                          std::string("1"));
  };
  std::string noise;
  for (size_t i = 0; noise.size() < LONGEST_ENTRY - 25; ++i)
    noise += static_cast<char>(1 + (i * 37) % 255);
  const Environment env = {
      entry("MPIR_CVAR_ASYNC_PROGRESS", '9'),  // a number too large to read
      entry("MPIR_CVAR_CH4_NETMOD", 'x'),
      entry("MPIR_CVAR_DEBUG_HOLD", '='),
      entry("MPIR_CVAR_ENABLE_GPU", '1'),
      nameOfLongest("MPIR_CVAR_", 'z'),
      nameOfLongest("MPICH_", 'z'),
      nameOfLongest("", '\xff'),
      {"MPIR_PARAM_POLLS_BEFORE_YIELD", noise.substr(0, LONGEST_ENTRY - 30)},
  };
  for (const auto& [name, value] : env) ASSERT_EQ(name.size() + 1 + value.size(), LONGEST_ENTRY);
  ASSERT_LT(argumentBytes(env), ARGUMENT_SPACE);

  const FakeRun run = runCheck(env);
  const std::vector<std::string> settings = checkedSettingLines(run);
  EXPECT_EQ(lines(run.result.out).back(),
            "6 settings: 0 ok, 1 ignored, 1 unknown, 0 conflict, 2 unverified, 2 misread");
  const char* const starts[] = {
      // MPICH wraps a number past the int range: never what was asked for.
      "misread MPIR_CVAR_ASYNC_PROGRESS=999",
      "unverified MPIR_CVAR_CH4_NETMOD=xxx",
      "unverified MPIR_CVAR_DEBUG_HOLD====",
      "misread MPIR_CVAR_ENABLE_GPU=111",
      "unknown MPIR_CVAR_zzz",
      "ignored MPIR_PARAM_POLLS_BEFORE_YIELD=",
  };
  ASSERT_EQ(settings.size(), std::size(starts));
  for (size_t i = 0; i < settings.size(); ++i) {
    EXPECT_TRUE(settings[i].starts_with(starts[i])) << visibleEscapes(settings[i].substr(0, 80));
    // The whole name and value are on the line, not a cut of them.
    EXPECT_GT(settings[i].size(), LONGEST_ENTRY - 40) << starts[i];
  }
}

}  // namespace
