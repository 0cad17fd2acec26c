// Each row is a text set before a real MPI_Init and what the library then
// held, or that MPI_Init refused it.
#include "nevi_info/verdict/values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Signs are accepted in one order only, so "+-1" is refused, and a second '-' is refused too. The
// two rows around 2^32 show the wrap: 4294967296 leaves no low 32 bits and holds 0, while
// 4294967295 has all of them set and reads as -1 in an int.
TEST(MpichValues, IntegersAreDecimalDigitsWithoutSuffix) {
  const struct {
    const char* text;
    // Refusal needs a state of its own, because 0 and -1 are both values that rows here hold: ""
    // is taken as 0, while "yes" is not taken.
    std::optional<int> held;  // empty: refused
  } rows[] = {
      {"65536", 65536}, {" 100", 100}, {"+100", 100},     {"-100", -100},
      {"010", 10},      {"", 0},       {"4294967296", 0}, {"4294967295", -1},
      {"2k", {}},       {"64K", {}},   {"100 ", {}},      {"0x10", {}},
      {"yes", {}},      {"1.5", {}},   {"--1", {}},       {"+-1", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    // No row holds 12345, so a reading that answers true without writing the value fails the
    // comparison below.
    int value = 12345;
    const bool taken = mpichInteger(row.text, &value);
    EXPECT_EQ(taken, row.held.has_value());
    // After a refusal the value is not looked at, so what mpichInteger leaves there is not fixed
    // by this test.
    if (row.held) {
      EXPECT_EQ(value, *row.held);
    }
  }
}

// A number MPICH takes but cannot hold in an int wraps: measured, MPI_Init
// leaves 0 for 4294967296 and 1215752191 for 99999999999.
TEST(MpichValues, IntegersPastTheIntRangeWrap) {
  // Both ends of the int range are tried with their first neighbour outside. Leading zeros must
  // not count as size, so "000002147483647" still fits, and the 24-digit row is past 64 bits as
  // well, so the answer cannot rest on a plain 64-bit sum. "2k" is false because a refused text
  // has no number to wrap.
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

// The whole text has to equal a listed word. Unlike the integer reading, this one skips no leading
// blank and refuses "", and "t", "y" and "enabled", which are words of Open MPI, are refused here.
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

// startSuggestions has to run first, since it sets the text that the offered words are compared
// with. "Yes" is refused as a value, yet differs from "yes" only in the case of one letter, so
// that word must come first; further words may follow it.
TEST(MpichValues, ARefusedBooleanSuggestsTheWordsInTheirCase) {
  Suggestions suggestions;
  startSuggestions(&suggestions, "Yes");
  suggestMpichBoolean(&suggestions);
  // Ends the test on an empty list, before the first name is read.
  ASSERT_GE(suggestions.count, 1);
  EXPECT_STREQ(suggestions.names[0], "yes");
}

TEST(MpichValues, RangesAreLowColonHigh) {
  const struct {
    const char* text;
    bool taken;
    // In the refused rows these two are only fillers and are never compared.
    int low, high;
  } rows[] = {
      {"1000:2000", true, 1000, 2000}, {"1000", true, 1000, 0},     {" 5:6", true, 5, 6},
      {"1000-2000", false, 0, 0},      {"1000:2000 ", false, 0, 0}, {"a:b", false, 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    // No row expects -7, so the row "1000" proves that the high end is written as 0 when the text
    // has no colon, and not left as it was.
    int low = -7;
    int high = -7;
    EXPECT_EQ(mpichRange(row.text, &low, &high), row.taken);
    if (row.taken) {
      EXPECT_EQ(low, row.low);
      EXPECT_EQ(high, row.high);
    }
  }
}

// The number is read first, then at most one size letter: "1kb" is 1 * 1024 with the b ignored,
// and "1t" stays 1 because t is no size letter. "-1" is negated in unsigned arithmetic and gives
// 2^64 - 1, the same value that a number past the range gives. "17179869184g" is 2^34 * 2^30 =
// 2^64, of which no bit is left.
TEST(OpenMpiValues, IntegersTakeSizeLettersAndIgnoreTheRest) {
  const struct {
    const char* text;
    // The full 64 bits are compared, before any cut to a variable's type. There is no refused
    // state, since this reading takes every text.
    unsigned long long held;
  } rows[] = {
      {"64k", 65536},
      {"128K", 131072},
      {"1m", 1048576},
      {"1G", 1073741824},
      {"0x100", 256},
      {"0100", 64},
      {"010", 8},
      {"1kb", 1024},
      {"100x", 100},
      {"5 ", 5},
      {" 5", 5},
      {"abc", 0},
      {"", 0},
      {"1t", 1},
      {"-1", 18446744073709551615ULL},
      {"99999999999999999999999", 18446744073709551615ULL},
      {"17179869184g", 0},  // shifted past 64 bits, as the library does
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(openMpiInteger(row.text), row.held);
  }
}

// A name ending in "_flags" makes the kind FLAGS, while "flags" at the start does not. A name that
// fits no special kind is PLAIN, also when it holds blanks.
TEST(OpenMpiValues, TheEnumerationsNameShowsItsKind) {
  EXPECT_EQ(enumerationKind("boolean"), EnumerationKind::BOOLEAN);
  EXPECT_EQ(enumerationKind("auto_boolean"), EnumerationKind::AUTO_BOOLEAN);
  EXPECT_EQ(enumerationKind("verbosity"), EnumerationKind::VERBOSITY);
  EXPECT_EQ(enumerationKind("btl_flags"), EnumerationKind::FLAGS);
  EXPECT_EQ(enumerationKind("op_avx_support_flags"), EnumerationKind::FLAGS);
  EXPECT_EQ(enumerationKind("hwloc memory bind failure action"), EnumerationKind::PLAIN);
  EXPECT_EQ(enumerationKind("flags_of_nothing"), EnumerationKind::PLAIN);
}

const std::vector<EnumerationWord> BOOLEAN_ITEMS = {{"false", 0}, {"true", 1}};
// The value of "auto" is also what any negative number reads as, so "-7" gives -1 below.
const std::vector<EnumerationWord> AUTO_BOOLEAN_ITEMS = {{"false", 0}, {"true", 1}, {"auto", -1}};
// The lowest and highest items sit at the ends of the clamp: "-5" becomes -1 and "500" becomes
// 100. Numbers between items are kept, so "5" stays 5 though no item has that value.
const std::vector<EnumerationWord> VERBOSITY_ITEMS = {
    {"none", -1}, {"error", 0},  {"component", 10}, {"warn", 20},
    {"info", 40}, {"trace", 60}, {"debug", 80},     {"max", 100}};
const std::vector<EnumerationWord> ACTION_ITEMS = {{"silent", 0}, {"warn", 1}, {"error", 2}};
// Each item is one separate bit, so a list is the OR of its parts: "send,put" is 1 | 2 = 3. The
// last item lies above the low 16 bits, which lets 0x10001 = 65536 + 1 show that high bits
// survive.
const std::vector<EnumerationWord> FLAG_ITEMS = {
    {"send", 1}, {"put", 2}, {"get", 4}, {"inplace", 8}, {"fetching-atomics", 65536}};

// Blanks and empty texts are where the kinds differ most. PLAIN takes " 2" as a number but refuses
// " error", while BOOLEAN and VERBOSITY skip leading blanks before words too. FLAGS skips empty
// parts, so "" is 0 and "send,,put," is 3, but it refuses the number "0" and the blank in "send,
// put".
TEST(OpenMpiValues, EachKindOfEnumerationReadsItsOwnWords) {
  const struct {
    EnumerationKind kind;
    // A reference suffices because the item tables live at namespace scope and outlast the rows.
    const std::vector<EnumerationWord>& items;
    const char* text;
    std::optional<long long> held;  // empty: refused
  } rows[] = {
      {EnumerationKind::BOOLEAN, BOOLEAN_ITEMS, "yes", 1},
      {EnumerationKind::BOOLEAN, BOOLEAN_ITEMS, "y", 1},
      {EnumerationKind::BOOLEAN, BOOLEAN_ITEMS, "enabled", 1},
      {EnumerationKind::BOOLEAN, BOOLEAN_ITEMS, "n", 0},
      {EnumerationKind::BOOLEAN, BOOLEAN_ITEMS, "2", 1},
      {EnumerationKind::BOOLEAN, BOOLEAN_ITEMS, "-1", 1},
      {EnumerationKind::BOOLEAN, BOOLEAN_ITEMS, " 1", 1},
      {EnumerationKind::BOOLEAN, BOOLEAN_ITEMS, " yes", 1},
      {EnumerationKind::BOOLEAN, BOOLEAN_ITEMS, "", 0},
      {EnumerationKind::BOOLEAN, BOOLEAN_ITEMS, "Yes", {}},
      {EnumerationKind::BOOLEAN, BOOLEAN_ITEMS, "TRUE", {}},
      {EnumerationKind::BOOLEAN, BOOLEAN_ITEMS, "on", {}},
      {EnumerationKind::BOOLEAN, BOOLEAN_ITEMS, "off", {}},
      {EnumerationKind::BOOLEAN, BOOLEAN_ITEMS, "0x1", {}},
      {EnumerationKind::BOOLEAN, BOOLEAN_ITEMS, "1 ", {}},
      {EnumerationKind::BOOLEAN, BOOLEAN_ITEMS, "yes ", {}},
      {EnumerationKind::AUTO_BOOLEAN, AUTO_BOOLEAN_ITEMS, "TRUE", 1},
      {EnumerationKind::AUTO_BOOLEAN, AUTO_BOOLEAN_ITEMS, "Auto", -1},
      {EnumerationKind::AUTO_BOOLEAN, AUTO_BOOLEAN_ITEMS, " TRUE", 1},
      {EnumerationKind::AUTO_BOOLEAN, AUTO_BOOLEAN_ITEMS, "5", 1},
      {EnumerationKind::AUTO_BOOLEAN, AUTO_BOOLEAN_ITEMS, "-7", -1},
      {EnumerationKind::AUTO_BOOLEAN, AUTO_BOOLEAN_ITEMS, "0", 0},
      {EnumerationKind::AUTO_BOOLEAN, AUTO_BOOLEAN_ITEMS, "bogus", {}},
      {EnumerationKind::VERBOSITY, VERBOSITY_ITEMS, "warn", 20},
      {EnumerationKind::VERBOSITY, VERBOSITY_ITEMS, " warn", 20},
      {EnumerationKind::VERBOSITY, VERBOSITY_ITEMS, "5", 5},
      {EnumerationKind::VERBOSITY, VERBOSITY_ITEMS, "500", 100},
      {EnumerationKind::VERBOSITY, VERBOSITY_ITEMS, "-5", -1},
      {EnumerationKind::VERBOSITY, VERBOSITY_ITEMS, "WARN", {}},
      {EnumerationKind::VERBOSITY, VERBOSITY_ITEMS, "0x5", {}},
      {EnumerationKind::VERBOSITY, VERBOSITY_ITEMS, "5 ", {}},
      {EnumerationKind::PLAIN, ACTION_ITEMS, "error", 2},
      {EnumerationKind::PLAIN, ACTION_ITEMS, "Error", 2},
      {EnumerationKind::PLAIN, ACTION_ITEMS, "2", 2},
      {EnumerationKind::PLAIN, ACTION_ITEMS, "0x2", 2},
      {EnumerationKind::PLAIN, ACTION_ITEMS, " 2", 2},
      {EnumerationKind::PLAIN, ACTION_ITEMS, "", 0},
      {EnumerationKind::PLAIN, ACTION_ITEMS, "7", {}},
      {EnumerationKind::PLAIN, ACTION_ITEMS, "eror", {}},
      {EnumerationKind::PLAIN, ACTION_ITEMS, " error", {}},
      {EnumerationKind::FLAGS, FLAG_ITEMS, "send,put", 3},
      {EnumerationKind::FLAGS, FLAG_ITEMS, "Send,PUT", 3},
      {EnumerationKind::FLAGS, FLAG_ITEMS, "1,2", 3},
      {EnumerationKind::FLAGS, FLAG_ITEMS, "0x3", 3},
      {EnumerationKind::FLAGS, FLAG_ITEMS, "0x10001", 65537},
      {EnumerationKind::FLAGS, FLAG_ITEMS, "send,,put,", 3},
      {EnumerationKind::FLAGS, FLAG_ITEMS, "fetching-atomics", 65536},
      {EnumerationKind::FLAGS, FLAG_ITEMS, "", 0},
      {EnumerationKind::FLAGS, FLAG_ITEMS, "0", {}},
      {EnumerationKind::FLAGS, FLAG_ITEMS, "send, put", {}},
      {EnumerationKind::FLAGS, FLAG_ITEMS, "send,bogus", {}},
  };
  for (const auto& row : rows) {
    // The quotes make an empty text and blanks at either end visible in a failure message.
    SCOPED_TRACE(std::string("'") + row.text + "'");
    long long value = 12345;
    const bool taken = openMpiEnumeration(row.text, row.kind, row.items.data(),
                                          static_cast<int>(row.items.size()), &value);
    EXPECT_EQ(taken, row.held.has_value());
    if (row.held) {
      EXPECT_EQ(value, *row.held);
    }
  }
}

// Only "error", one letter away from "eror", may be offered; "silent" and "warn" must be left out
// as too far, hence the exact count of one.
TEST(OpenMpiValues, ARefusedWordSuggestsTheClosestItem) {
  Suggestions suggestions;
  startSuggestions(&suggestions, "eror");
  suggestItems(&suggestions, ACTION_ITEMS.data(), static_cast<int>(ACTION_ITEMS.size()));
  ASSERT_EQ(suggestions.count, 1);
  EXPECT_STREQ(suggestions.names[0], "error");
}

}  // namespace
