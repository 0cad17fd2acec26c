/*
 * Checks how a description's tags set the level a variable needs, and how that level is compared
 * with the current one.
 */
#include "nevi_info/model/variables/level.h"

#include <gtest/gtest.h>

namespace {

TEST(RequiredLevelTest, FindsVerbosityTexts) {
  // With both tags the hidden level wins in either order, because it is searched for first. The
  // match is a plain substring: "hiddenly" counts, while a missing space or a capital letter
  // leaves the basic level.
  const struct {
    const char* description;
    Level level;
  } cases[] = {
      {"No verbosity tag", LEVEL_BASIC},
      {"Text @Verbosity:# expert", LEVEL_EXPERT},
      {"Mid @Verbosity:# expert sentence", LEVEL_EXPERT},
      {"Text @Verbosity:# hidden", LEVEL_HIDDEN},
      {"@Verbosity:# expert @Verbosity:# hidden", LEVEL_HIDDEN},
      {"@Verbosity:# hidden @Verbosity:# expert", LEVEL_HIDDEN},
      {"@Verbosity:# hiddenly", LEVEL_HIDDEN},
      {"@Verbosity:#expert", LEVEL_BASIC},
      {"@Verbosity:# Expert", LEVEL_BASIC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(requiredLevel(c.description), c.level);
  }
}

TEST(ShownAtTest, ComparesTheLevels) {
  // Equal levels are enough: 1 shows 1 and 8 shows 5, but 5 does not show 8.
  EXPECT_TRUE(shownAt(LEVEL_BASIC, LEVEL_BASIC));
  EXPECT_TRUE(shownAt(LEVEL_HIDDEN, LEVEL_EXPERT));
  EXPECT_FALSE(shownAt(LEVEL_EXPERT, LEVEL_HIDDEN));
}

}  // namespace
