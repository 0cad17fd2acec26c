/*
 * Checks the suggestions by their printed text, running start, consider and print in sequence
 * through one helper. The cases cover which names count as close, their order and number, the
 * length bounds, and the override that replaces measured candidates with one known name.
 */
#include "nevi_info/base/suggest/suggest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/captured_stream.h"

namespace {

std::string suggest(const char* wanted, const std::vector<const char*>& names,
                    const char* prefix = "") {
  Suggestions suggestions;
  startSuggestions(&suggestions, wanted);
  for (const char* name : names) considerName(&suggestions, name);
  nevi_test::CapturedStream out;
  printSuggestions(out.stream(), suggestions, "Did you mean ", prefix);
  return out.text();
}

TEST(Suggestions, NameTheClosestFewAndNothingUnrelated) {
  // The nine letters of "COLECTIVE" allow two edits and it needs one; "C" allows one, but even the
  // shortest category is six letters longer.
  const std::vector<const char*> categories = {"COLLECTIVE", "COMMUNICATOR", "DATALOOP", "NODEMAP"};
  const struct {
    const char* wanted;
    std::string expected;
  } cases[] = {
      {"COLECTIVE", "Did you mean COLLECTIVE?\n"},
      {"collective", "Did you mean COLLECTIVE?\n"},
      {"DATALOPO", "Did you mean DATALOOP?\n"},  // neighbours swapped
      {"ZZZZQQQQ", ""},
      {"", ""},
      {"C", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wanted);
    EXPECT_EQ(suggest(c.wanted, categories), c.expected);
  }
}

TEST(Suggestions, KeepAtMostThreeClosestFirstWithThePrefix) {
  // Eight letters allow two edits. "ABCDEFXX" at distance 2 holds the third place until "ABCDEFGY"
  // at distance 1 takes it; the repeated name is then dropped.
  EXPECT_EQ(
      suggest("ABCDEFGH", {"ABCDEFGX", "ABCDEFGH_", "ABCDEFXX", "ABCDEFGY", "ABCDEFGY"}, "P_"),
      "Did you mean P_ABCDEFGX, P_ABCDEFGH_ or P_ABCDEFGY?\n");
}

TEST(Suggestions, LongNamesAreSafe) {
  const std::string huge(100000, 'a');
  EXPECT_EQ(suggest(huge.c_str(), {"aaaa"}), "");
  const std::string longest(MAX_SUGGESTED_NAME, 'a');
  EXPECT_EQ(suggest("aaaa", {huge.c_str(), longest.c_str()}), "");
  // One substitution at full length is well within the cap of five edits, while the identical name
  // is skipped.
  const std::string other = "b" + longest.substr(1);
  EXPECT_EQ(suggest(longest.c_str(), {longest.c_str(), other.c_str()}),
            "Did you mean " + other + "?\n");
}

// A name known to be meant is the one suggestion, the very name wanted
// included; one too long for the room gives none.
TEST(Suggestions, OnlyTheNameMeantWhenItIsKnown) {
  Suggestions suggestions;
  startSuggestions(&suggestions, "pml");
  // "pmx" is one edit away and is kept, so the next call has something to replace.
  considerName(&suggestions, "pmx");
  suggestOnly(&suggestions, "pml");
  nevi_test::CapturedStream out;
  printSuggestions(out.stream(), suggestions, "did you mean ", "OMPI_MCA_");
  EXPECT_EQ(out.text(), "did you mean OMPI_MCA_pml?\n");
  const std::string huge(MAX_SUGGESTED_NAME + 1, 'a');
  suggestOnly(&suggestions, huge.c_str());
  EXPECT_EQ(suggestions.count, 0);
}

}  // namespace
