#include "nevi_info/family/verdict/judging.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr LibraryFamily OTHER = LibraryFamily::OTHER_FAMILY;
constexpr LibraryFamily MPICH = LibraryFamily::MPICH_FAMILY;
constexpr LibraryFamily OPEN_MPI = LibraryFamily::OPEN_MPI_FAMILY;
constexpr Verdict TAKEN = Verdict::TAKEN;
constexpr Verdict NOT_TAKEN = Verdict::NOT_TAKEN;
constexpr Verdict CANNOT_TELL = Verdict::CANNOT_TELL;

HeldValue integer(long long value, const char* item = "") {
  HeldValue held;
  held.kind = HeldKind::SIGNED;
  held.integer = value;
  held.itemName = item;
  return held;
}

HeldValue unsignedInteger(unsigned long long value) {
  HeldValue held;
  held.kind = HeldKind::UNSIGNED;
  held.integer = static_cast<long long>(value);
  return held;
}

HeldValue boolean(bool value) {
  HeldValue held;
  held.kind = HeldKind::BOOLEAN;
  held.boolean = value;
  return held;
}

HeldValue real(double value, bool isFloat = false) {
  HeldValue held;
  held.kind = isFloat ? HeldKind::FLOAT : HeldKind::REAL;
  held.real = value;
  return held;
}

HeldValue text(const char* value) {
  HeldValue held;
  held.kind = HeldKind::TEXT;
  held.text = value;
  return held;
}

// An MPICH integer whose description lists its words, the way the tool
// interface hands it over: "auto" is certain after the ')', "binomial"
// from the padding column.
HeldValue listedWord(long long position) {
  HeldValue held = integer(position);
  held.description =
      "Variable to select algorithm (see FILE)auto          - Internal algorithm selection"
      ")binomial      - Force Binomial Tree";
  return held;
}

// A value text, the library's family and what the variable holds, against
// the verdict.
struct Row {
  const char* text;
  LibraryFamily family;
  HeldValue held;
  Verdict verdict;
};

TEST(Judging, TextsAreJudgedAsAnyLibraryCouldHaveReadThem) {
  const Row rows[] = {
      // Integers: decimal, with a k, m or g multiplier in powers of 1024,
      // as C reads the digits, or a boolean word.
      {"65536", OTHER, integer(65536), TAKEN},
      {"64k", OTHER, integer(65536), TAKEN},
      {"1M", OTHER, unsignedInteger(1048576), TAKEN},
      {"2g", OTHER, integer(2147483648LL), TAKEN},
      {"0x10", OTHER, integer(16), TAKEN},
      {"010", OTHER, integer(8), TAKEN},
      {"010", OTHER, integer(10), TAKEN},
      {"yes", OTHER, integer(1), TAKEN},
      {"64k", OTHER, integer(64), NOT_TAKEN},
      {"9223372036854775807k", OTHER, integer(-1024), NOT_TAKEN},
      {"12abc", OTHER, integer(12), NOT_TAKEN},
      {"", OTHER, integer(0), NOT_TAKEN},
      // An unsigned variable reads past the signed range, and -1 as the
      // largest.
      {"18446744073709551615", OTHER, unsignedInteger(~0ULL), TAKEN},
      {"-1", OTHER, unsignedInteger(~0ULL), TAKEN},
      // Booleans: both libraries' words in any case, and numbers.
      {"Enabled", OTHER, boolean(true), TAKEN},
      {"OFF", OTHER, boolean(false), TAKEN},
      {"y", OPEN_MPI, boolean(true), TAKEN},
      {"2", OTHER, boolean(true), TAKEN},
      {"maybe", OTHER, boolean(true), NOT_TAKEN},
      {"no", MPICH, boolean(true), NOT_TAKEN},
      // Reals: a float holds the text rounded to float.
      {"0.1", OTHER, real(static_cast<float>(0.1), true), TAKEN},
      {"0.1", OTHER, real(static_cast<float>(0.1)), NOT_TAKEN},
      {"2.5", OTHER, real(2.5), TAKEN},
      {"2.5x", OTHER, real(2.5), NOT_TAKEN},
      // Texts: the same text, else nothing tells.
      {"lo", OPEN_MPI, text("lo"), TAKEN},
      {"eth0", OPEN_MPI, text("lo"), CANNOT_TELL},
      // Enumerations: the item's name in any case, or its number.
      {"AUTO", OTHER, integer(2, "auto"), TAKEN},
      {"2", OTHER, integer(2, "auto"), TAKEN},
      {"on", OTHER, integer(2, "auto"), NOT_TAKEN},
      // MPICH takes a listed word as its position in the list, and a word
      // it did not refuse where the list cannot tell.
      {"binomial", MPICH, listedWord(1), TAKEN},
      {"auto", MPICH, listedWord(1), NOT_TAKEN},
      {"ring", MPICH, listedWord(3), TAKEN},
      {"ring", OTHER, listedWord(3), NOT_TAKEN},
      {"binomial", OPEN_MPI, listedWord(1), NOT_TAKEN},
      // MPICH wraps a number past the int range; Open MPI reads it whole.
      {"4294967296", MPICH, integer(0), Verdict::MISREAD},
      {"99999999999", MPICH, integer(1215752191), Verdict::MISREAD},
      {"2147483647", MPICH, integer(2147483647), TAKEN},
      {"4294967296", OTHER, integer(4294967296LL), TAKEN},
      // MPICH's own reading of an integer takes the empty text as 0.
      {"", MPICH, integer(0), TAKEN},
      {"YES", MPICH, boolean(true), TAKEN},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(judgeHeld(row.text, row.family, row.held), row.verdict)
        << '"' << row.text << "\" family " << static_cast<int>(row.family);
  }
  HeldValue list = integer(1);
  list.count = 2;
  EXPECT_EQ(judgeHeld("1", OTHER, list), CANNOT_TELL);
}

TEST(Judging, AReadingsTextIsComparedAsTextWordBooleanOrNumber) {
  const struct {
    const char* text;
    const char* held;
    Verdict verdict;
  } rows[] = {
      {"lo", "lo", TAKEN},         {"Auto", "auto", TAKEN}, {"on", "true", TAKEN},
      {"0", "true", NOT_TAKEN},    {"64k", "65536", TAKEN}, {"5", "6", NOT_TAKEN},
      {"eth0", "lo", CANNOT_TELL},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(judgeReadText(row.text, row.held), row.verdict) << row.text << " / " << row.held;
  }
}

TEST(Judging, AValueMovedFromItsDefaultWasTakenByMpichAndMisreadByOthers) {
  const struct {
    LibraryFamily family;
    Verdict verdict;
    bool moved;
    Verdict weighed;
  } rows[] = {
      {MPICH, NOT_TAKEN, true, TAKEN},
      {MPICH, CANNOT_TELL, true, TAKEN},
      {MPICH, NOT_TAKEN, false, NOT_TAKEN},
      {OPEN_MPI, NOT_TAKEN, true, Verdict::MISREAD},
      {OPEN_MPI, CANNOT_TELL, true, CANNOT_TELL},
      {OTHER, NOT_TAKEN, false, NOT_TAKEN},
      {OTHER, TAKEN, true, TAKEN},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(judgeAgainstDefault(row.family, row.verdict, row.moved), row.weighed)
        << static_cast<int>(row.family) << " " << static_cast<int>(row.verdict) << " " << row.moved;
  }
}

TEST(Judging, TwoSettingsAskTheSameWhenTheirTextWordOrNumberAgree) {
  EXPECT_TRUE(sameRequest("auto", "AUTO"));
  EXPECT_TRUE(sameRequest("64k", "65536"));
  EXPECT_TRUE(sameRequest("on", "1"));
  EXPECT_FALSE(sameRequest("5", "6"));
  EXPECT_FALSE(sameRequest("lo", "eth0"));
}

}  // namespace
