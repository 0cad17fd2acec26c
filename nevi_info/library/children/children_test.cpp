#include "nevi_info/library/children/children.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace std::string_literals;

// Decodes `answer` as a reading's answer: the variables as "NAME=VALUE"
// ("NAME!" without a value), or "garbled".
std::string decode(const std::string& answer) {
  char* text = static_cast<char*>(std::malloc(answer.size() + 1));
  std::memcpy(text, answer.data(), answer.size());
  text[answer.size()] = '\0';
  Reading reading;
  const bool whole = decodeReading(text, answer.size(), &reading);
  std::string seen = whole ? "opening " + std::to_string(reading.opening) : "garbled";
  if (whole && reading.reason != nullptr) seen += std::string(" (") + reading.reason + ")";
  for (int i = 0; i < reading.count; ++i) {
    const ReadVariable& v = reading.variables[i];
    seen += std::string(" ") + v.name + (v.value != nullptr ? std::string("=") + v.value : "!");
    if (v.kind != ReadKind::OTHER) seen += std::string("(") + static_cast<char>(v.kind) + ")";
  }
  releaseReading(&reading);
  return seen;
}

// Any byte of a name or value but NUL survives its escape; an answer that
// is cut, miscounted, or holds anything outside the format is never taken.
TEST(DecodeReading, TakesOnlyAWholeAnswer) {
  const struct {
    std::string answer, seen;
  } cases[] = {
      {"opening 0\n= A\t1\n! B\nend 2\n", "opening 0 A=1 B!"},
      {"opening 0\n~ A\tx\n^ B\ttcp\nend 2\n", "opening 0 A=x(~) B=tcp(^)"},
      {"opening 0\n~ A\nend 1\n", "garbled"},
      {"opening 0\n* A\t1\nend 1\n", "garbled"},
      {"opening -7\nend 0\n", "opening -7"},
      {"opening 15\nreason Bad \\x01value\n= A\t1\nend 1\n", "opening 15 (Bad \x01value) A=1"},
      {"opening 15\n= A\t1\nreason late\nend 1\n", "garbled"},
      {"opening 15\nreason a\nreason b\nend 0\n", "garbled"},
      {"opening 15\n= A\\tB\t\\\\x\\n\\x01\nend 1\n", "opening 15 A\tB=\\x\n\x01"},
      {"opening 0\n= A\t\nend 1\n", "opening 0 A="},
      {"opening 0\n= A\t1\n", "garbled"},
      {"opening 0\n= A\t1\nend 2\n", "garbled"},
      {"opening 0\n= A\t1\nend 1\nextra\n", "garbled"},
      {"opening 0\n= A\t1\nend 1", "garbled"},
      {"= A\t1\nopening 0\nend 1\n", "garbled"},
      {"opening 0\n= A\\q\t1\nend 1\n", "garbled"},
      {"opening 0\n= A\\x00\t1\nend 1\n", "garbled"},
      {"opening 0\n= A\\x4\t1\nend 1\n", "garbled"},
      {"opening 0\n= A\t1\tX\nend 1\n", "garbled"},
      {"opening 0\n= A\nend 1\n", "garbled"},
      {"opening x\nend 0\n", "garbled"},
      {"opening 99999999999\nend 0\n", "garbled"},
      {"opening 0\n= A\0B\t1\nend 1\n"s, "garbled"},
      {"", "garbled"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.answer), c.seen) << c.answer;
}

// A trial's answer: the values after MPI_Init, then its result line. The
// result stands without the values, and only a last line gives it: what
// the library printed can never end the answer with one of its own.
TEST(DecodeTrialAnswer, TheLastLineIsTheResultAndTheValuesComeBeforeIt) {
  const struct {
    std::string answer;
    int result;
    int variables;
  } cases[] = {
      {"opening 0\n= A\t1\n= B\t2\nend 2\ntrial 0\n", 0, 2},
      {"trial 0\n", 0, 0},
      {"trial 15\n", 15, 0},
      {"opening 0\n= A\t1\ntrial 0\n", 0, 0},
      {"opening 0\n= A\t1\nend 1\n", -1, 0},
      {"trial 0\nopening 0\nend 0\n", -1, 0},
      {"trial 0", -1, 0},
      {"trial x\n", -1, 0},
      {"", -1, 0},
  };
  for (const auto& c : cases) {
    char* text = static_cast<char*>(std::malloc(c.answer.size() + 1));
    std::memcpy(text, c.answer.data(), c.answer.size());
    text[c.answer.size()] = '\0';
    Reading reading;
    EXPECT_EQ(decodeTrialAnswer(text, c.answer.size(), &reading), c.result) << c.answer;
    EXPECT_EQ(reading.count, c.variables) << c.answer;
    releaseReading(&reading);
  }
}

}  // namespace
