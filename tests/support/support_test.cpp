/*
 * Exercises the test helpers themselves: text escapes and tokens, running programs, scratch
 * directories, fixture reading and JSON schema checks. The process tests go through a small
 * wrapper that hands a shell script to runProgram, so each script states the behaviour that the
 * test then reads back from the captured output, errors and status. The schema test derives its
 * broken inputs from one valid document by text replacement. Two tests change this process's
 * environment and unset their variables at the end.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "tests/support/escapes.h"
#include "tests/support/fixture.h"
#include "tests/support/json_schema.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace nevi_test {
namespace {

using namespace std::string_literals;

TEST(ParseQuoted, DecodesEachEscape) {
  const struct {
    std::string quoted, decoded;
  } cases[] = {
      {R"("")", ""},
      {R"("plain text")", "plain text"},
      {R"("a\nb\tc\rd")", "a\nb\tc\rd"},
      {R"("\\ \" \'")", "\\ \" '"},
      {R"("a\0b")", "a\0b"s},
      {R"("\x41\xfF\x00")", "A\xff\0"s},
  };
  for (const auto& c : cases) {
    // The position goes in at the opening quote and must come out just past the closing one, so a
    // caller can go on parsing from there.
    size_t pos = 0;
    EXPECT_EQ(parseQuoted(c.quoted, pos), c.decoded) << c.quoted;
    EXPECT_EQ(pos, c.quoted.size()) << c.quoted;
  }
}

TEST(ParseQuoted, RejectsMalformedText) {
  // In order: no closing quote, text ending in a backslash, an unknown escape, one hex digit
  // instead of two, a digit that is not hex, and no opening quote.
  for (const std::string bad : {R"("abc)", R"("abc\)", R"("\q")", R"("\x4")", R"("\xg0")", "abc"}) {
    size_t pos = 0;
    EXPECT_THROW(parseQuoted(bad, pos), EscapeError) << bad;
  }
}

TEST(VisibleEscapes, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  // The quote is left out because the text is wrapped in quotes below, where a bare one would end
  // it early. The other 255 bytes include NUL and those above 127.
  for (int byte = 0; byte < 256; ++byte)
    if (byte != '"') all += static_cast<char>(byte);
  size_t pos = 0;
  EXPECT_EQ(parseQuoted("\"" + visibleEscapes(all) + "\"", pos), all);
  EXPECT_EQ(visibleEscapes("a\nb\x01\\"), R"(a\nb\x01\\)");
}

TEST(Tokenize, SplitsWordsAndQuotedParts) {
  const struct {
    std::string line;
    // The flag is true if any part of the token was quoted: X="1 " gives one token, X=1 with its
    // trailing space, marked quoted. It also lets an empty quoted token count as a token.
    std::vector<std::pair<std::string, bool>> tokens;
  } cases[] = {
      {"", {}},
      {" \t ", {}},
      {R"(-v "MY VAR" -a)", {{"-v", false}, {"MY VAR", true}, {"-a", false}}},
      {R"("" "")", {{"", true}, {"", true}}},
      {R"(X="1 " Y=2)", {{"X=1 ", true}, {"Y=2", false}}},
      {"cvar\t\"A\"  MPI_INT\n", {{"cvar", false}, {"A", true}, {"MPI_INT", false}}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, bool>> actual;
    for (const Token& token : tokenize(c.line)) actual.emplace_back(token.text, token.quoted);
    EXPECT_EQ(actual, c.tokens) << c.line;
  }
  EXPECT_THROW(tokenize(R"(a "b)"), EscapeError);
}

ProgramResult sh(const std::string& script, std::vector<std::string> args = {},
                 const RunOptions& options = {}) {
  // After -c and the script, the shell takes the next word as $0, so the extra "sh" makes the
  // caller's first argument $1.
  args.insert(args.begin(), {"-c", script, "sh"});
  return runProgram("/bin/sh", args, options);
}

TEST(RunProgram, CollectsBothStreamsAndTheStatus) {
  const ProgramResult r = sh("printf 'o\\0ut'; printf err >&2; exit 3");
  EXPECT_EQ(r.out, "o\0ut"s);
  EXPECT_EQ(r.err, "err");
  EXPECT_EQ(r.status, 3);
  // Death by a signal is reported the way a shell does it, as 128 plus the signal number.
  EXPECT_EQ(sh("kill -TERM $$").status, 128 + SIGTERM);
  EXPECT_EQ(sh("read line; echo \"[$line]\"").out, "[]\n");  // standard input is empty
}

TEST(RunProgram, ReadsLargeOutputOnBothStreamsAtOnce) {
  // Each stream carries far more than a pipe usually buffers. A reader that drained one to its end
  // before touching the other would leave the shell blocked on a full pipe, and both would wait
  // forever.
  const ProgramResult r = sh("head -c 1000000 /dev/zero; head -c 1000000 /dev/zero >&2; exit 0");
  EXPECT_EQ(r.out.size(), 1000000u);
  EXPECT_EQ(r.err.size(), 1000000u);
}

TEST(RunProgram, PassesManyAndLargeArguments) {
  EXPECT_EQ(sh("echo $#", std::vector<std::string>(100000, "a")).out, "100000\n");
  // The kernel limits one argument to 128 KiB including its NUL, so a
  // mebibyte of arguments is passed as eight of nearly that size, each of its
  // own length so that order and size both show.
  std::vector<std::string> big;
  std::string expected;
  for (int i = 0; i < 8; ++i) {
    // The lengths run from 131071 down to 131064, the first being the longest that fits with its
    // NUL.
    big.emplace_back(128 * 1024 - 1 - i, 'x');
    expected += std::to_string(big.back().size()) + "\n";
  }
  // A for loop without a word list walks the positional parameters in order.
  EXPECT_EQ(sh("for a; do echo ${#a}; done", big).out, expected);
}

TEST(RunProgram, SetsTheEnvironmentAndHidesTheCallersOverride) {
  ::setenv("NEVI_INFO_SHOW_HIDDEN", "1", 1);
  ::setenv("NEVI_TEST_INHERITED", "kept", 1);
  // The form ${NAME-unset} prints "unset" only for a missing variable, so it tells removal apart
  // from an empty value.
  const std::string script =
      "printf '%s|%s|%s' \"${NEVI_INFO_SHOW_HIDDEN-unset}\" \"$X\" "
      "\"$NEVI_TEST_INHERITED\"";
  EXPECT_EQ(sh(script, {}, {.env = {{"X", "y z"}}}).out, "unset|y z|kept");
  // A value given explicitly in env still reaches the program, although the inherited one is
  // dropped.
  EXPECT_EQ(sh(script, {}, {.env = {{"NEVI_INFO_SHOW_HIDDEN", "01"}}}).out, "01||kept");
  // An empty value replaces the inherited one, and the last of two entries for X wins.
  EXPECT_EQ(sh(script, {}, {.env = {{"NEVI_TEST_INHERITED", ""}, {"X", "1"}, {"X", "2"}}}).out,
            "unset|2|");
  ::unsetenv("NEVI_INFO_SHOW_HIDDEN");
  ::unsetenv("NEVI_TEST_INHERITED");
}

TEST(RunProgram, StartsFromOnlyTheGivenEnvironmentWhenAsked) {
  ::setenv("NEVI_TEST_INHERITED", "kept", 1);
  // Only the first equals sign separates name from value, so Y keeps "a=b" whole.
  const ProgramResult r =
      sh("printf '%s|%s|%s' \"${NEVI_TEST_INHERITED-unset}\" \"$X\" \"$Y\"", {},
         {.env = {{"X", "1"}, {"Y", "a=b"}, {"X", "2"}}, .inheritEnvironment = false});
  EXPECT_EQ(r.out, "unset|2|a=b");
  ::unsetenv("NEVI_TEST_INHERITED");
}

TEST(RunProgram, RedirectsStandardOutputToAFile) {
  const TempDir dir;
  const std::filesystem::path path = dir.path() / "out";
  const ProgramResult r = sh("echo to-file; echo to-err >&2", {}, {.stdoutPath = path.string()});
  EXPECT_EQ(readFile(path), "to-file\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "to-err\n");
}

// The loop writes until a write meets the closed pipe: with SIGPIPE at its
// default action the shell dies of it, with SIGPIPE ignored the failed echo
// ends the loop.
TEST(RunProgram, ClosesStandardOutputAfterTheLinesAsked) {
  const std::string script = "echo first; while echo more; do :; done; exit 7";
  const ProgramResult killed = sh(script, {}, {.stdoutLines = 1});
  // Only the beginning is compared, since some of the later lines may arrive together with the
  // first.
  EXPECT_TRUE(killed.out.starts_with("first\n")) << killed.out;
  EXPECT_EQ(killed.status, 128 + SIGPIPE);
  // With zero lines asked, even "first" is not collected; the loop then ends at its failed echo
  // and the script reaches exit 7.
  const ProgramResult ignored = sh(script, {}, {.stdoutLines = 0, .ignoreSigpipe = true});
  EXPECT_EQ(ignored.out, "");
  EXPECT_EQ(ignored.status, 7);
}

TEST(RunProgram, ThrowsWhenTheProgramCannotStart) {
  // A failed start is an exception, not an exit status that could be mistaken for the program's
  // own.
  EXPECT_THROW(runProgram("/nonexistent/program", {}), std::system_error);
}

TEST(TempDir, GoesWithEverythingInIt) {
  std::filesystem::path path;
  {
    const TempDir dir;
    // Copied, because path() returns a reference into an object that is gone when the last check
    // runs.
    path = dir.path();
    std::filesystem::create_directory(path / "sub");
    // The temporary stream closes at the end of this statement, which flushes the text before it
    // is read back.
    std::ofstream(path / "sub" / "file") << "text";
    EXPECT_EQ(readFile(path / "sub" / "file"), "text");
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

// A misspelt fixture name must not pass for an empty expected text.
TEST(ReadFixture, RefusesAMissingFixture) {
  EXPECT_THROW(readFixture("no_such_fixture.txt"), std::runtime_error);
  EXPECT_EQ(readFile("/nonexistent/file"), "");
}

// The smallest document the schema accepts; each case below breaks it once.
const std::string VALID_DOCUMENT =
    R"({"program": {"name": "nevi_info", "version": "1"},
        "library": {"version": null, "mpi_version": "3.1"},
        "operation": "list", "query": "\u00e9\ufffd", "level": "basic",
        "variables": [], "categories": [], "settings": [], "summary": null, "error": null})";

// Changes the first occurrence only. If the text is absent, the expectation records it and replace
// then throws std::out_of_range, so no case runs on an unchanged document.
std::string replaced(const std::string& what, const std::string& with) {
  std::string document = VALID_DOCUMENT;
  const size_t at = document.find(what);
  EXPECT_NE(at, std::string::npos) << what;
  return document.replace(at, what.size(), with);
}

TEST(SchemaViolations, AcceptsAValidDocumentAndNamesEachFault) {
  EXPECT_EQ(schemaViolations(VALID_DOCUMENT + "\n"), "");
  const struct {
    std::string output, finding;
  } cases[] = {
      {"", "not one JSON document"},
      {VALID_DOCUMENT + "\n{}", "not one JSON document"},
      {replaced("\\u00e9", "\xc3"), "not one JSON document"},
      {replaced("\\u00e9", "\\ud800"), "/query: a lone surrogate"},
      {replaced(R"("level": "basic")", R"("level": "basic", "level": "basic")"),
       "member 'level' appears 2 times"},
      {replaced(R"("summary": null)", R"("summary": NaN)"), "NaN is not a JSON number"},
      {replaced(R"("level": "basic")", R"("level": "low")"), "/level: 'low' is not one of"},
      {replaced(R"("mpi_version": "3.1")", R"("mpi_version": "3")"), "/library/mpi_version: '3'"},
      {replaced(R"(, "error": null)", ""), "(document): 'error' is a required property"},
      {replaced(R"("variables": [])", R"("variables": [{}])"), "/variables/0: 'name' is a"},
  };
  for (const auto& c : cases) {
    const std::string found = schemaViolations(c.output);
    EXPECT_NE(found.find(c.finding), std::string::npos) << c.finding << "\nfound: " << found;
  }
}

}  // namespace
}  // namespace nevi_test
