/*
 * Checks the tag readers of tags.h with tables of cases, each pairing a description with the exact
 * result expected. Small helpers turn a call into a value that can be compared: one returns the
 * result together with the name buffer, another collects what is written to a stream. Both pass a
 * heap copy sized to the text, while the tests of findDefault and aliasMatches pass their texts
 * directly. Rows do not depend on one another: each puts its text in the failure trace, and a
 * mismatch does not stop the rows after it.
 */
#include "nevi_info/base/markup/tags.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace std::string_literals;

constexpr char UNCHANGED[] = "unchanged";

// A heap block of exactly the text's size, so that the address sanitizer
// reports any read past the NUL.
std::unique_ptr<char[]> exactCopy(const std::string& text) {
  auto copy = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(copy.get(), text.c_str(), text.size() + 1);
  return copy;
}

// Counts the NUL too, so the scan's last position, descLen - 2, falls on the text's last
// character: for "@A#" this gives 4, and position 2, the "#", is still visited.
int descLenOf(const std::string& text) { return static_cast<int>(text.size()) + 1; }

// What one extractAlias call returned and what the name buffer held afterwards, which is UNCHANGED
// when the call found no alias tag.
struct Alias {
  int result;
  std::string name;
};

Alias alias(const std::string& text, int descLen) {
  // 256 is the least extractAlias accepts: 255 characters of a cut name and the NUL.
  char name[256];
  // Filled beforehand so that a row expecting 0 also proves the buffer was left untouched.
  std::strcpy(name, UNCHANGED);
  const auto description = exactCopy(text);
  const int result = extractAlias(name, description.get(), descLen);
  return {result, name};
}

std::string defaultCell(const std::string& text, int descLen) {
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&data, &size);
  const auto description = exactCopy(text);
  printDefault(stream, description.get(), descLen);
  // The stream must be closed before data and size are read, since open_memstream only brings them
  // up to date on a flush or close. The buffer then belongs to the caller, hence the free below.
  std::fclose(stream);
  std::string cell(data, size);
  std::free(data);
  return cell;
}

std::string spaces(int count) { return std::string(count, ' '); }

TEST(ExtractAliasTest, ReadsFirstTagWhoseNameBeginsAlias) {
  // Longer than the 255 characters an alias may have, so the last row sees the value cut.
  const std::string letters(300, 'n');
  // One character after the "#" is skipped whatever it is, so "#xNAME" gives "NAME". In
  // "@Al@Alias:#" the second "@" opens the tag anew, and the name compared is "Alias:", not
  // "Al@Alias:".
  const struct {
    std::string description;
    int result;
    std::string name;
  } cases[] = {
      {"Text @Alias:# OTHER_NAME\nrest", 1, "OTHER_NAME"},
      {"Text @Alias:# OTHER@Default:# 3", 1, "OTHER"},
      {"Text @Alias:# FIRST @Alias:# SECOND", 1, "FIRST "},
      {"Text @Verbosity:# expert @Alias:# SECOND", 1, "SECOND"},
      {"@Alias:# AT_START", 1, "AT_START"},
      {"Text @Alias:#\tTAB_NAME", 1, "TAB_NAME"},
      {"Text @Alias:#xNAME", 1, "NAME"},
      {"Text @Alias:# NAME rest", 1, "NAME rest"},
      {"Text @Alias:# \nrest", 1, ""},
      {"Text @Alias:#", 1, ""},
      {"Text @Alias:#@Default:# 1", 1, ""},
      {"Text @A# SHORT", 1, "SHORT"},
      {"Text @# EMPTY_NAME", 1, "EMPTY_NAME"},
      {"Text @Al@Alias:# REOPEN", 1, "REOPEN"},
      {"Text # @Alias:# AFTER_HASH", 1, "AFTER_HASH"},
      {"Text @Aliases:# NO", 0, UNCHANGED},
      {"Text @alias:# NO", 0, UNCHANGED},
      {"Alias mentioned but no tag", 0, UNCHANGED},
      {"Text @Alias:# " + letters, 1, letters.substr(0, 255)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const Alias got = alias(c.description, descLenOf(c.description));
    EXPECT_EQ(got.result, c.result);
    EXPECT_EQ(got.name, c.name);
  }
}

TEST(PrintDefaultTest, WritesDefaultValuesOrNotDefined) {
  // "not defined" has 11 characters and is padded to the cell's 12; the rows add the one space
  // that ends the output.
  const std::string notDefined = "not defined ";
  // Values are padded to 12 characters and one space follows the last cell, so "10" is followed by
  // 10 + 1 = 11 spaces. A value of 20 characters gets no padding, only that space. Two default
  // tags give two cells but still one final space: "1" and 11 spaces, then "2" and 12.
  const struct {
    std::string description;
    std::string cell;
  } cases[] = {
      {"No tags at all", notDefined + " "},
      {"Text @Default:# 10", "10"s + spaces(11)},
      {"Text @Verbosity:# expert", notDefined + " "},
      // "not defined" is written once, not once per other tag.
      {"Text @Alias:# X\n@Verbosity:# expert", notDefined + " "},
      {"Text @Default:# 5\n@Verbosity:# expert", "5"s + spaces(12)},
      {"Text @Default:# 5@Verbosity:# expert", "5@Verbosity:# expert "},
      {"@Default:# 1\n@Default:# 2", "1"s + spaces(11) + "2" + spaces(12)},
      {"Text @Default:#x9", "9"s + spaces(12)},
      {"Text @Default:# a_long_default_value", "a_long_default_value "},
      {"Text @Default:#\nrest of text", spaces(13)},
      {"Text @Default:#", spaces(13)},
      {"Text @D# 3", "3"s + spaces(12)},
      {"Text @# 3", "3"s + spaces(12)},
      {"Text @Verbosity:# expert @D# 3", notDefined + "3" + spaces(12)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(defaultCell(c.description, descLenOf(c.description)), c.cell);
  }
}

// A tag name matches a key when it is a beginning of it, the empty name and
// the whole key included; a longer name or another case matches neither.
TEST(TagNameTest, MatchesEveryBeginningOfItsKey) {
  const std::string notDefined = "not defined ";
  // The empty name is a beginning of both keys, so it is the one row where both flags are true.
  // "Alias: " fails because it is one character longer than its key.
  const struct {
    const char* name;
    bool alias;
    bool isDefault;
  } cases[] = {
      {"Alias:", true, false},     {"Alias", true, false},    {"Al", true, false},
      {"A", true, false},          {"Default:", false, true}, {"Default", false, true},
      {"Def", false, true},        {"D", false, true},        {"", true, true},
      {"Aliases:", false, false},  {"alias:", false, false},  {"Alias: ", false, false},
      {"default:", false, false},  {"Default:x", false, false}, {"Verbosity:", false, false},
  };
  for (const auto& c : cases) {
    const std::string description = "Text @"s + c.name + "# V";
    SCOPED_TRACE(description);
    const Alias got = alias(description, descLenOf(description));
    EXPECT_EQ(got.result, c.alias ? 1 : 0);
    EXPECT_EQ(got.name, c.alias ? "V" : UNCHANGED);
    EXPECT_EQ(defaultCell(description, descLenOf(description)),
              c.isDefault ? "V"s + spaces(12) : notDefined + " ");
  }
}

// The scan visits positions 1 to descLen - 2 and stops at the NUL; a value
// found by it is read up to its terminator regardless of descLen, while the
// "@Default:#" test always covers the whole text.
TEST(TagScanTest, StaysWithinDescLenAndText) {
  // Unlike the constant of the same name in the tests above, this one already includes the final
  // space.
  const std::string notDefined = "not defined  ";
  // In "Text @Alias:# NAME" the "#" is at position 12, so descLen 13 stops the scan at 11 and
  // misses the tag, while 14 reaches it. In "Text @Default:# 10" the "#" is at 14: with descLen 15
  // no tag closes, yet the full tag text is present, so only the final space is written.
  const struct {
    std::string description;
    int descLen;
    int aliasResult;
    std::string aliasName;
    std::string cell;
  } cases[] = {
      {"@#ab", 3, 1, "b", "b"s + spaces(12)},
      {"@#ab", 2, 0, UNCHANGED, notDefined},
      {"@#ab", 0, 0, UNCHANGED, notDefined},
      {"@#ab", -7, 0, UNCHANGED, notDefined},
      {"Text @Alias:# NAME", 13, 0, UNCHANGED, notDefined},
      {"Text @Alias:# NAME", 14, 1, "NAME", notDefined},
      {"Text @Default:# 10", 15, 0, UNCHANGED, " "},
      {"Text @Default:# 10", 16, 0, UNCHANGED, "10"s + spaces(11)},
      {"a@# xy", 1000000, 1, "xy", "xy"s + spaces(11)},
      {"abcde", 1000000, 0, UNCHANGED, notDefined},
      {"@", 1000000, 0, UNCHANGED, notDefined},
      {"", 1000000, 0, UNCHANGED, notDefined},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description + " / " + std::to_string(c.descLen));
    const Alias got = alias(c.description, c.descLen);
    EXPECT_EQ(got.result, c.aliasResult);
    EXPECT_EQ(got.name, c.aliasName);
    EXPECT_EQ(defaultCell(c.description, c.descLen), c.cell);
  }
}

TEST(FindDefaultTest, TakesTheFirstDefaultTagsValueAsTheCellDoes) {
  // "Def:" is passed over because its fourth character differs from that of "Default:", so the
  // later tag supplies the value. An "@" does not end a default value; a line end does.
  const struct {
    const char* description;
    bool found;
    const char* value;
  } cases[] = {
      {"Text @Default:# 4\nmore", true, "4"},
      {"@Def# short\nname", true, "short"},
      {"@Def:# other tag @Default:# 5", true, "5"},
      {"Value @Default:# with @ inside", true, "with @ inside"},
      {"@Default:#", true, ""},
      {"@Default:#\nnext line", true, ""},
      {"No tag", false, ""},
      {"@Alias:# X", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    // Set to -1 so that rows without a default tag prove both are overwritten with 0, which makes
    // the string built below empty.
    int start = -1;
    int length = -1;
    EXPECT_EQ(findDefault(c.description, static_cast<int>(std::strlen(c.description)) + 1, &start,
                          &length),
              c.found);
    EXPECT_EQ(std::string(c.description + start, static_cast<std::size_t>(length)), c.value);
  }
}

TEST(AliasMatchesTest, JudgesFirstOccurrenceOfProbe) {
  const std::string longName(300, 'n');
  const std::string probed = longName.substr(0, 256);
  // In the "FOOBAR" row the first occurrence of the probe lies inside the longer name and is
  // followed by "B", so the result is 0 although an exact "FOO" comes later. With an empty name
  // the probe is the bare tag text, which matches only when a space or the end follows.
  const struct {
    std::string description;
    std::string name;
    int result;
  } cases[] = {
      {"x @Alias:# FOO", "FOO", 1},
      {"x @Alias:# FOO bar", "FOO", 1},
      {"x @Alias:# FOO\n", "FOO", 0},
      {"x @Alias:# FOO@Default:# 1", "FOO", 0},
      {"x @Alias:# FOOBAR @Alias:# FOO", "FOO", 0},
      {"x @Alias:#\tFOO", "FOO", 0},
      {"x @Alias:# FOO", "FO", 0},
      {"x @Alias:# foo", "FOO", 0},
      {"x @Alias:#  ", "", 1},
      {"x @Alias:# FOO", "", 0},
      {"No tag", "FOO", 0},
      // Only the first 256 characters of the name enter the probe.
      {"x @Alias:# " + probed, longName, 1},
      {"x @Alias:# " + probed + "n", longName, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description + " / " + c.name);
    EXPECT_EQ(aliasMatches(c.description.c_str(), c.name.c_str()), c.result);
  }
}

// The tag scan and the probe search read the same tag differently; the lookup
// relies on the probe, the shown name on the scan.
TEST(AliasReadingTest, ScanAndProbeCanDisagree) {
  // The scan accepts any separator and shortened tag names, and reads up to a line end or "@". The
  // probe needs the exact "@Alias:# " and a space or the end after the name. So "NAME rest" is
  // matched by both "NAME" and the whole value, while "NAME" before a line end is extracted but
  // not matched.
  const struct {
    std::string description;
    std::string extracted;
    std::string probeName;
    int matches;
  } cases[] = {
      {"Text @Alias:#\tTAB_NAME", "TAB_NAME", "TAB_NAME", 0},
      {"Text @Alias:# NAME rest", "NAME rest", "NAME", 1},
      {"Text @Alias:# NAME rest", "NAME rest", "NAME rest", 1},
      {"Text @Alias:# NAME\nrest", "NAME", "NAME", 0},
      {"Text @A# SHORT", "SHORT", "SHORT", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description + " / " + c.probeName);
    const Alias got = alias(c.description, descLenOf(c.description));
    EXPECT_EQ(got.result, 1);
    EXPECT_EQ(got.name, c.extracted);
    EXPECT_EQ(aliasMatches(c.description.c_str(), c.probeName.c_str()), c.matches);
  }
}

}  // namespace
