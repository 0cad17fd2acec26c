// Each row is a text set before a real MPI_Init and what the library then
// held, or that MPI_Init refused it.
#include "nevi_info/family/verdict/values.h"

#include "nevi_info/family/verdict/judging.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(MpichValues, IntegersAreDecimalDigitsWithoutSuffix) {
  const struct {
    const char* text;
    std::optional<int> held;  // empty: refused
  } rows[] = {
      {"65536", 65536}, {" 100", 100}, {"+100", 100},     {"-100", -100},
      {"010", 10},      {"", 0},       {"4294967296", 0}, {"4294967295", -1},
      {"2k", {}},       {"64K", {}},   {"100 ", {}},      {"0x10", {}},
      {"yes", {}},      {"1.5", {}},   {"--1", {}},       {"+-1", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    int value = 12345;
    const bool taken = mpichInteger(row.text, &value);
    EXPECT_EQ(taken, row.held.has_value());
    if (row.held) {
      EXPECT_EQ(value, *row.held);
    }
  }
}

// A number MPICH takes but cannot hold in an int wraps: measured, MPI_Init
// leaves 0 for 4294967296 and 1215752191 for 99999999999.
TEST(MpichValues, IntegersPastTheIntRangeWrap) {
  const struct {
    const char* text;
    bool wraps;
  } rows[] = {
      {"2147483647", false},  {"2147483648", true},    {"-2147483648", false},
      {"-2147483649", true},  {"4294967296", true},    {"99999999999", true},
      {"000002147483647", false}, {"123456789012345678901234", true}, {"65536", false},
      {"2k", false},          {"", false},             {"+4294967296", true},
  };
  for (const auto& row : rows) EXPECT_EQ(mpichIntegerWraps(row.text), row.wraps) << row.text;
}

TEST(MpichValues, BooleanWordsAreAllLowerOrAllUpperCase) {
  const struct {
    const char* text;
    int held;  // -1: refused
  } rows[] = {
      {"yes", 1},  {"YES", 1},   {"true", 1},  {"TRUE", 1},  {"on", 1},  {"ON", 1},       {"1", 1},
      {"no", 0},   {"NO", 0},    {"false", 0}, {"FALSE", 0}, {"off", 0}, {"OFF", 0},      {"0", 0},
      {"Yes", -1}, {"True", -1}, {"On", -1},   {"t", -1},    {"y", -1},  {"enabled", -1}, {"2", -1},
      {"-1", -1},  {"0x1", -1},  {" 1", -1},   {"1 ", -1},   {"", -1},   {"banana", -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(mpichBoolean(row.text), row.held);
  }
}

TEST(MpichValues, RangesAreLowColonHigh) {
  const struct {
    const char* text;
    bool taken;
    int low, high;
  } rows[] = {
      {"1000:2000", true, 1000, 2000}, {"1000", true, 1000, 0},     {" 5:6", true, 5, 6},
      {"1000-2000", false, 0, 0},      {"1000:2000 ", false, 0, 0}, {"a:b", false, 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    int low = -7;
    int high = -7;
    EXPECT_EQ(mpichRange(row.text, &low, &high), row.taken);
    if (row.taken) {
      EXPECT_EQ(low, row.low);
      EXPECT_EQ(high, row.high);
    }
  }
}

// MPICH holds a range as two integers: a range it holds as written was
// taken, one it holds otherwise was not; another family's pair of integers,
// or a text MPICH cannot read as a range, the value alone cannot tell.
TEST(MpichValues, ARangeHeldAsTwoIntegersIsJudgedAsMpichReadsIt) {
  HeldValue range;
  range.kind = HeldKind::SIGNED;
  range.count = 2;
  range.integer = 1000;
  range.second = 2000;
  EXPECT_EQ(judgeHeld("1000:2000", LibraryFamily::MPICH_FAMILY, range), Verdict::TAKEN);
  EXPECT_EQ(judgeHeld(" 1000:2000", LibraryFamily::MPICH_FAMILY, range), Verdict::TAKEN);
  EXPECT_EQ(judgeHeld("1000:3000", LibraryFamily::MPICH_FAMILY, range), Verdict::NOT_TAKEN);
  EXPECT_EQ(judgeHeld("1000-2000", LibraryFamily::MPICH_FAMILY, range), Verdict::CANNOT_TELL);
  EXPECT_EQ(judgeHeld("1000:2000", LibraryFamily::OPEN_MPI_FAMILY, range), Verdict::CANNOT_TELL);
  range.second = 0;
  EXPECT_EQ(judgeHeld("1000", LibraryFamily::MPICH_FAMILY, range), Verdict::TAKEN);
}

// What Open MPI 4.1.4 held for each text of an integer or size variable
// (its rule: strtoull in base 0, then a size letter k, m or g in either
// case; whatever follows is ignored), and the verdict on it: a text that
// says that number plainly was taken; one the library read only by ignoring
// what followed, or past the range, holds something the text does not say.
TEST(OpenMpiValues, IntegersTakeSizeLettersInAnyBase) {
  const struct {
    const char* text;
    unsigned long long held;
    Verdict verdict;
  } rows[] = {
      {"64k", 65536, Verdict::TAKEN},
      {"128K", 131072, Verdict::TAKEN},
      {"1m", 1048576, Verdict::TAKEN},
      {"1G", 1073741824, Verdict::TAKEN},
      {"0x100", 256, Verdict::TAKEN},
      {"0x10k", 16384, Verdict::TAKEN},
      {"0x1M", 1048576, Verdict::TAKEN},
      {"010k", 8192, Verdict::TAKEN},
      {"0100", 64, Verdict::TAKEN},
      {"010", 8, Verdict::TAKEN},
      {" 5", 5, Verdict::TAKEN},
      {"-1", 18446744073709551615ULL, Verdict::TAKEN},
      {"1kb", 1024, Verdict::NOT_TAKEN},
      {"100x", 100, Verdict::NOT_TAKEN},
      {"5 ", 5, Verdict::NOT_TAKEN},
      {"abc", 0, Verdict::NOT_TAKEN},
      {"1t", 1, Verdict::NOT_TAKEN},
      {"99999999999999999999999", 18446744073709551615ULL, Verdict::NOT_TAKEN},
      {"17179869184g", 0, Verdict::NOT_TAKEN},  // shifted past 64 bits, as the library does
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    HeldValue held;
    held.kind = HeldKind::UNSIGNED;
    held.integer = static_cast<long long>(row.held);
    EXPECT_EQ(judgeHeld(row.text, LibraryFamily::OPEN_MPI_FAMILY, held), row.verdict);
  }
}

// What Open MPI 4.1.4 held for each text of an enumerated variable (each
// kind of enumeration reads its own words: booleans, auto booleans,
// verbosities clamped to -1..100, plain items in any case or by value, flag
// lists), held as the item's value and name, and the verdict on it. A text
// the library took as the value it says is taken; a verbosity clamped holds
// something else than was asked for.
TEST(OpenMpiValues, EachKindOfEnumerationsWordsAreTaken) {
  const struct {
    const char* text;
    long long held;
    const char* item;
    Verdict verdict;
  } rows[] = {
      {"yes", 1, "true", Verdict::TAKEN},
      {"y", 1, "true", Verdict::TAKEN},
      {"enabled", 1, "true", Verdict::TAKEN},
      {"n", 0, "false", Verdict::TAKEN},
      {"2", 1, "true", Verdict::NOT_TAKEN},
      {"TRUE", 1, "true", Verdict::TAKEN},
      {"Auto", -1, "auto", Verdict::TAKEN},
      {"0", 0, "false", Verdict::TAKEN},
      {"warn", 20, "warn", Verdict::TAKEN},
      {"5", 5, "", Verdict::TAKEN},
      {"500", 100, "max", Verdict::NOT_TAKEN},
      {"-5", -1, "none", Verdict::NOT_TAKEN},
      {"error", 2, "error", Verdict::TAKEN},
      {"Error", 2, "error", Verdict::TAKEN},
      {"2", 2, "error", Verdict::TAKEN},
      {"0x2", 2, "error", Verdict::TAKEN},
      {"fetching-atomics", 65536, "fetching-atomics", Verdict::TAKEN},
      {"0x10001", 65537, "", Verdict::TAKEN},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    HeldValue held;
    held.kind = HeldKind::SIGNED;
    held.integer = row.held;
    held.itemName = row.item;
    EXPECT_EQ(judgeHeld(row.text, LibraryFamily::OPEN_MPI_FAMILY, held), row.verdict);
  }
}

}  // namespace
