// Runs the program, linked with the fake tool interface, once per case file
// in the cases directory and compares everything it does with the case:
// standard output, standard error, exit status and, optionally, the calls it
// made. The case file format is described in README.md beside this file.
// A JSON document on standard output is compared as a parsed document and
// validated against the program's schema.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "tests/support/call_record.h"
#include "tests/support/escapes.h"
#include "tests/support/fake_run.h"
#include "tests/support/fixture.h"
#include "tests/support/json_schema.h"

namespace {

namespace fs = std::filesystem;
using nevi_test::joinLines;
using nevi_test::readFile;
using nevi_test::sessionFault;
using nevi_test::visibleEscapes;
using nlohmann::json;

// One case file as parsed. The texts start empty, so a case without a stdout or stderr section
// expects that stream to stay empty. The optionals tell "not given" from "given but empty":
// without a calls section the recorded calls are not compared. parseCase never returns a case
// without a status, so the test may dereference it unchecked.
struct Case {
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;
  bool cleanEnv = false;
  std::string catalog, out, err;
  std::optional<json> outDocument;  // `stdout json`: out is this document
  std::optional<int> status;
  std::optional<std::vector<std::string>> calls;
  bool callsTail = false;  // `calls` is only how the record ends
};

// Each line keeps its "\n"; a last line without one stays without.
std::vector<std::string> splitKeepingNewlines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    // Without a further newline find returns npos, which min turns into the last byte, so the
    // final piece ends where the text does. For "a\nb" the ends are 2 and 3, giving "a\n" and "b".
    // Empty text never enters the loop, where size() - 1 would wrap.
    const size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines = splitKeepingNewlines(text);
  for (std::string& line : lines)
    if (line.ends_with('\n')) line.pop_back();
  return lines;
}

// The blank is part of the marker, so parseCase can cut exactly four characters, and a bare "---"
// line inside a section is ordinary content.
bool isMarker(const std::string& line) { return line.starts_with("--- "); }

// Reads a case file (see README.md); throws std::runtime_error naming the
// file and line of what is malformed.
Case parseCase(const fs::path& path) {
  const std::vector<std::string> lines = splitKeepingNewlines(readFile(path));
  Case result;
  size_t i = 0;
  // Holds i by reference, so a message names the line the parser stands on when it throws. Code
  // that finds a mistake after moving on has to set i back first.
  const auto error = [&](const std::string& message) {
    return std::runtime_error(path.string() + ":" + std::to_string(i + 1) + ": " + message);
  };
  bool sawArgs = false;
  for (; i < lines.size() && !isMarker(lines[i]); ++i) {
    // Cuts trailing blanks and the line end. For a blank line find_last_not_of gives npos, and
    // npos + 1 wraps to 0, which leaves an empty string. Leading blanks stay, so an indented
    // keyword is refused.
    const std::string line = lines[i].substr(0, lines[i].find_last_not_of(" \t\r\n") + 1);
    if (line.empty() || line.starts_with("#")) continue;
    try {
      if (line.starts_with("args:")) {
        if (sawArgs) throw error("second args: line");
        sawArgs = true;
        for (const auto& token : nevi_test::tokenize(line.substr(5)))
          result.args.push_back(token.text);
      } else if (line == "clean-env") {
        result.cleanEnv = true;
      } else if (line.starts_with("env:")) {
        const auto tokens = nevi_test::tokenize(line.substr(4));
        // Anything but exactly one token counts as having no '='. The first '=' ends the name, so
        // A=b=c sets A to b=c; an empty value is allowed, an empty name is not.
        const size_t eq = tokens.size() == 1 ? tokens[0].text.find('=') : std::string::npos;
        if (eq == std::string::npos || eq == 0) throw error("expected env: NAME=VALUE");
        result.env.emplace_back(tokens[0].text.substr(0, eq), tokens[0].text.substr(eq + 1));
      } else {
        throw error("expected a comment, args:, env:, clean-env or a --- section");
      }
    } catch (const nevi_test::EscapeError& escape) {
      throw error(escape.what());
    }
  }
  std::vector<std::string> seen;
  // lines[i] is a marker at the top of each round: the loop above stops on one, and the content
  // loop below stops on the next one or at the end of the file.
  while (i < lines.size()) {
    std::istringstream marker(lines[i].substr(4));
    std::string name, flag, extra;
    marker >> name >> flag >> extra;
    const bool chop = flag == "-n";
    const bool tail = flag == "-tail";
    if (name == "include") throw error("--- include outside a section");
    const bool document = flag == "json";
    // Words missing from the marker extract as empty strings. An unknown section name without a
    // flag passes here and is refused by the last branch below.
    const bool flagFits = flag.empty() || (chop && (name == "stdout" || name == "stderr")) ||
                          (document && name == "stdout") || (tail && name == "calls");
    if (!flagFits || !extra.empty()) throw error("unexpected words after --- " + name);
    if (std::find(seen.begin(), seen.end(), name) != seen.end())
      throw error("second " + name + " section");
    seen.push_back(name);
    // Once the content is collected, i is on the next marker or past the end. The saved index lets
    // errors about the whole section point at its own marker.
    const size_t markerLine = i;
    std::string content;
    // An include is replaced in place by the fixture's text, which is not searched for markers. A
    // content line that starts with "--- " can therefore come only from a fixture.
    for (++i; i < lines.size(); ++i) {
      if (!isMarker(lines[i])) {
        content += lines[i];
        continue;
      }
      std::istringstream include(lines[i].substr(4));
      std::string word, fixture, rest;
      include >> word >> fixture >> rest;
      if (word != "include") break;
      if (fixture.empty() || !rest.empty()) throw error("expected --- include NAME");
      try {
        content += nevi_test::readFixture(fixture);
      } catch (const std::runtime_error& missing) {
        throw error(missing.what());
      }
    }
    if (chop && content.ends_with('\n')) content.pop_back();
    if (name == "catalog") {
      result.catalog = content;
    } else if (name == "stdout") {
      result.out = content;
      if (document) {
        try {
          result.outDocument = json::parse(content);
        } catch (const json::parse_error& parse) {
          i = markerLine;
          throw error(std::string("the stdout json section is not one JSON document: ") +
                      parse.what());
        }
      }
    } else if (name == "stderr") {
      result.err = content;
    } else if (name == "calls") {
      // Without -tail, an empty section expects that no call was recorded, because the optional is
      // set all the same.
      result.calls = splitLines(content);
      result.callsTail = tail;
    } else if (name == "status") {
      std::istringstream number(content);
      int status = -1;
      std::string rest;
      // The second extraction has to fail: "3 4" and "3x" both leave something to read after the 3
      // and are refused.
      if (!(number >> status) || (number >> rest) || status < 0 || status > 255) {
        i = markerLine;
        throw error("status must be one number from 0 to 255");
      }
      result.status = status;
    } else {
      i = markerLine;
      throw error("unknown section '" + name + "'");
    }
  }
  if (!result.status) throw error("no --- status section");
  return result;
}

// Both texts with every byte visible, line by line, from just before the
// first line that differs, so a missing blank or newline shows at once.
std::string describeDifference(const std::string& expected, const std::string& actual) {
  const std::vector<std::string> want = splitKeepingNewlines(expected);
  const std::vector<std::string> got = splitKeepingNewlines(actual);
  // When one text is the beginning of the other, the count stops at the shorter one's end, so the
  // message names the first line that only the longer one has.
  size_t first = 0;
  while (first < want.size() && first < got.size() && want[first] == got[first]) ++first;
  std::ostringstream message;
  message << "first difference in line " << first + 1 << "\n";
  const auto show = [&](const char* label, const std::vector<std::string>& lines) {
    message << label << " (" << lines.size() << " lines):\n";
    // With first = 5 the lines numbered 4 to 25 are shown: two equal ones, the differing one and
    // up to 19 more. Testing for first < 2 below keeps the unsigned subtraction from wrapping.
    const size_t shown = std::min(lines.size(), first + 20);
    for (size_t n = first < 2 ? 0 : first - 2; n < shown; ++n)
      message << "  " << n + 1 << "| " << visibleEscapes(lines[n]) << "\n";
    if (shown < lines.size()) message << "  ...\n";
  };
  show("expected", want);
  show("actual", got);
  return message.str();
}

// Each difference between the documents as a JSON Pointer with both values,
// then the whole actual document in the program's member order, from which a
// case can be written.
std::string describeDocumentDifference(const json& expected, const json& actual,
                                       const std::string& out) {
  std::ostringstream message;
  for (const json& change : json::diff(expected, actual)) {
    const std::string path = change["path"];
    const std::string op = change["op"];
    const json::json_pointer pointer(path);
    message << "  " << (path.empty() ? "(document)" : path) << ": ";
    // An added path does not exist in the expected document, and at() throws on a missing path, so
    // the old value is looked up only for the other operations.
    if (op == "add") {
      message << "not expected, actual " << change["value"].dump(-1, ' ', true);
    } else if (op == "remove") {
      message << "expected " << expected.at(pointer).dump(-1, ' ', true) << ", missing";
    } else {
      message << "expected " << expected.at(pointer).dump(-1, ' ', true) << ", actual "
              << change["value"].dump(-1, ' ', true);
    }
    message << "\n";
  }
  // json sorts an object's members by name, so the text is parsed again as ordered_json to keep
  // the order in which it was printed.
  message << "actual document:\n" << nlohmann::ordered_json::parse(out).dump(2, ' ', true) << "\n";
  return message.str();
}

void expectValidDocument(const std::string& out) {
  const std::string violations = nevi_test::schemaViolations(out);
  EXPECT_TRUE(violations.empty()) << "standard output breaks the schema:\n" << violations;
}

// Standard output must be exactly one JSON document, equal to the expected
// one as parsed (member order and layout aside) and valid against the schema.
void expectDocument(const json& expected, const std::string& out) {
  json actual;
  try {
    // parse refuses anything but blanks after the document, so two documents in a row fail here
    // too. The failure is recorded without ending the test, which goes on to standard error and
    // the status.
    actual = json::parse(out);
  } catch (const json::parse_error& parse) {
    ADD_FAILURE() << "standard output is not one JSON document: " << parse.what() << "\n"
                  << visibleEscapes(out.substr(0, 4000));
    return;
  }
  // The streamed message is evaluated only when the expectation fails, so equal documents cost no
  // diff.
  EXPECT_TRUE(actual == expected) << "standard output differs as a document\n"
                                  << describeDocumentDifference(expected, actual, out);
  expectValidDocument(out);
}

class E2E : public ::testing::TestWithParam<fs::path> {};

TEST_P(E2E, Case) {
  const fs::path& casePath = GetParam();
  Case c;
  try {
    // A malformed case ends the test through FAIL before the program is run. The later checks use
    // EXPECT, so one run reports all its mismatches together.
    c = parseCase(casePath);
  } catch (const std::exception& error) {
    FAIL() << "malformed case " << error.what();
  }
  const nevi_test::FakeRun run =
      nevi_test::runFake(c.args, c.catalog,
                         {.env = c.env,
                          .inheritEnvironment = !c.cleanEnv,
                          .workingDirectory = NEVI_E2E_FILES_DIR});
  const nevi_test::ProgramResult& r = run.result;
  const std::vector<std::string>& calls = run.calls;

  SCOPED_TRACE(casePath.string());
  if (c.outDocument) {
    expectDocument(*c.outDocument, r.out);
  } else {
    EXPECT_TRUE(r.out == c.out) << "standard output differs\n" << describeDifference(c.out, r.out);
    // Whatever a case compares, a document the program prints is valid.
    if (std::find(c.args.begin(), c.args.end(), "-json") != c.args.end() && !r.out.empty())
      expectValidDocument(r.out);
  }
  EXPECT_TRUE(r.err == c.err) << "standard error differs\n" << describeDifference(c.err, r.err);
  EXPECT_EQ(r.status, *c.status) << "exit status";
  // Checked for each case, with or without a calls section.
  const std::string fault = sessionFault(calls);
  EXPECT_TRUE(fault.empty()) << fault << "\ncalls:\n" << joinLines(calls);
  if (c.calls) {
    // With 10 recorded calls and 3 expected ones, -tail erases the first 7 of the copy. With fewer
    // recorded than expected nothing is erased, and the comparison fails.
    std::vector<std::string> compared = calls;
    if (c.callsTail && calls.size() > c.calls->size())
      compared.erase(compared.begin(),
                     compared.end() - static_cast<std::ptrdiff_t>(c.calls->size()));
    EXPECT_TRUE(compared == *c.calls)
        << (c.callsTail ? "the calls end differently\n" : "calls differ\n")
        << describeDifference(joinLines(*c.calls), joinLines(compared));
  }
}

// directory_iterator gives entries in no specified order, so sorting keeps the order of the tests
// stable. Subdirectories are not entered.
std::vector<fs::path> caseFiles() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(NEVI_E2E_CASE_DIR))
    if (entry.path().extension() == ".case") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// GoogleTest takes only letters, digits and underscores in these names and requires them to be
// unique, so a-b.case and a_b.case cannot stand side by side. The cast keeps isalnum defined for
// bytes above 127.
std::string testName(const ::testing::TestParamInfo<fs::path>& info) {
  std::string name = info.param.stem().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, E2E, ::testing::ValuesIn(caseFiles()), testName);

}  // namespace
