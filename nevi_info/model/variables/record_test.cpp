/*
 * Reads control variables declared in a fake catalog through readVariableRecord and checks what it
 * derives from the description: the shown name, the level and whether the description is bare.
 * Each read happens while a ToolSession is alive, since the tool interface must be open for it. A
 * refused index is covered as well.
 */
#include "nevi_info/model/variables/record.h"

#include <gtest/gtest.h>

#include <cstring>

#include "nevi_info/library/mpit/mpit.h"
#include "tests/fake_mpit/fake_control.h"

namespace {

TEST(ReadVariableRecord, KeepsTheOwnNameAndShowsTheAlias) {
  fakeLoadCatalog(
      "cvar \"OWN\" MPI_INT \"Text\\n@Alias:# SHOWN\\n@Verbosity:# expert\"\n"
      "cvar \"plain\" MPI_DOUBLE \"@Default:# 1\"\n");
  // The same record takes both reads, so the second must replace the alias, the level and the bare
  // flag left by the first.
  VariableRecord record;
  {
    // The inner scope closes the session before the log is compared, which is why MPI_T_finalize
    // is expected as its last entry.
    ToolSession session;
    ASSERT_FALSE(readVariableRecord(0, &record));
    EXPECT_EQ(record.index, 0);
    EXPECT_STREQ(record.info.name, "OWN");
    EXPECT_STREQ(record.shownName, "SHOWN");
    EXPECT_EQ(record.level, LEVEL_EXPERT);
    EXPECT_FALSE(record.bare);
    EXPECT_EQ(record.info.datatype, MPI_INT);
    EXPECT_EQ(record.info.binding, MPI_T_BIND_NO_OBJECT);
    EXPECT_EQ(record.info.enumtype, MPI_T_ENUM_NULL);

    ASSERT_FALSE(readVariableRecord(1, &record));
    EXPECT_STREQ(record.shownName, "plain");
    EXPECT_EQ(record.level, LEVEL_BASIC);
    // Bare although it has text, because the description starts with "@".
    EXPECT_TRUE(record.bare);
  }
  // One information call per record.
  EXPECT_EQ(fakeCalls(), (std::vector<std::string>{"MPI_T_init_thread", "MPI_T_cvar_get_info 0",
                                                   "MPI_T_cvar_get_info 1", "MPI_T_finalize"}));
}

// A shortened or empty alias tag names the variable when the word "Alias"
// stands anywhere in the description, before its first "@" too; without the
// word (or in another case) the own name stays.
TEST(ReadVariableRecord, AnAliasTagNamesTheVariableWhenAliasStandsAnywhere) {
  fakeLoadCatalog(
      "cvar \"V0\" MPI_INT \"Alias: Text @A# SHORT\"\n"
      "cvar \"V1\" MPI_INT \"Alias: Text @# EMPTY_NAME\"\n"
      "cvar \"V2\" MPI_INT \"Alias @# 7\"\n"
      "cvar \"V3\" MPI_INT \"Text @A# SHORT\"\n"
      "cvar \"V4\" MPI_INT \"alias: Text @# NAME\"\n"
      "cvar \"V5\" MPI_INT \"Text @A# SHORT\\nAlias\"\n");
  const char* shown[] = {"SHORT", "EMPTY_NAME", "7", "V3", "V4", "SHORT"};
  ToolSession session;
  for (int index = 0; index < 6; ++index) {
    // A new record for each index keeps a name from an earlier variable from passing for this
    // one's.
    VariableRecord record;
    ASSERT_FALSE(readVariableRecord(index, &record));
    EXPECT_STREQ(record.shownName, shown[index]) << index;
  }
}

TEST(ReadVariableRecord, ARefusedIndexGivesTheLibrarysCodeAndEmptyTexts) {
  fakeLoadCatalog("cvar \"v\" MPI_INT \"d\"\n");
  ToolSession session;
  VariableRecord record;
  // Filling the texts with 'x' beforehand means an empty name can only come from the failed read
  // itself.
  std::memset(&record.info, 'x', sizeof record.info);
  std::memset(record.shownName, 'x', sizeof record.shownName);
  // The catalog declares one variable, so 0 is the only valid index.
  EXPECT_EQ(readVariableRecord(3, &record).code, MPI_T_ERR_INVALID_INDEX);
  EXPECT_STREQ(record.shownName, "");
  // The emptied description starts with its terminator, which counts as bare.
  EXPECT_TRUE(record.bare);
}

}  // namespace
