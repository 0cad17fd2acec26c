/*
 * Tests the session pairing and the record readers against a fake MPI library driven by a text
 * catalog. Each test loads its catalog before opening a ToolSession, then reads entries by index
 * in the order of the catalog's lines.
 */
#include "nevi_info/mpit/mpit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/fake_mpit/fake_control.h"

namespace {

TEST(ToolSession, ClosesTheInterfaceOnEveryPath) {
  fakeLoadCatalog("");
  {
    // The inner block ends the session early, so the destructor's effect can be checked.
    ToolSession session;
    EXPECT_EQ(fakeOpenSessions(), 1);
  }
  EXPECT_EQ(fakeOpenSessions(), 0);
  EXPECT_EQ(fakeCalls(), (std::vector<std::string>{"MPI_T_init_thread", "MPI_T_finalize"}));
}

TEST(ReadVariable, TextsThatFillTheWholeBufferAreTerminatedInside) {
  fakeLoadCatalog(
      "cvar \"name\" MPI_INT \"desc\" fill=name\n"
      "cvar \"name\" MPI_INT \"desc\" fill=desc\n");
  ToolSession session;
  VariableInfo info;
  ASSERT_EQ(readVariable(0, &info), 0);
  // With all 256 bytes filled, the NUL forced into byte 255 leaves 255 characters.
  EXPECT_EQ(std::strlen(info.name), NAME_BUFFER_SIZE - 1u);
  EXPECT_STREQ(info.description, "desc");
  ASSERT_EQ(readVariable(1, &info), 0);
  EXPECT_STREQ(info.name, "name");
  EXPECT_EQ(std::strlen(info.description), DESCRIPTION_BUFFER_SIZE - 1u);
}

TEST(ReadVariable, KeepsWhatTheLibraryReportsAndCutsLongTexts) {
  const std::string longText(3000, 'd');
  fakeLoadCatalog("cvar \"v\" MPI_DOUBLE \"" + longText + "\" nameLen=-7\n");
  ToolSession session;
  VariableInfo info;
  ASSERT_EQ(readVariable(0, &info), 0);
  EXPECT_EQ(info.nameLen, -7);
  // The reported length counts the NUL, 3000 + 1, although only 2047 characters fit the buffer;
  // the record keeps both as they are.
  EXPECT_EQ(info.descLen, 3001);
  EXPECT_EQ(std::string(info.description), longText.substr(0, DESCRIPTION_BUFFER_SIZE - 1));
  EXPECT_EQ(info.datatype, MPI_DOUBLE);
}

TEST(ReadVariable, RefusedIndexLeavesEmptyTexts) {
  fakeLoadCatalog("cvar \"v\" MPI_INT \"d\"\n");
  ToolSession session;
  VariableInfo info;
  // Filled with 'x' so that the empty texts checked below cannot come from memory that happened to
  // be zero.
  std::memset(&info, 'x', sizeof info);
  EXPECT_EQ(readVariable(5, &info), MPI_T_ERR_INVALID_INDEX);
  EXPECT_STREQ(info.name, "");
  EXPECT_STREQ(info.description, "");
}

TEST(ReadCategory, TextsThatFillTheWholeBufferAreTerminatedInside) {
  fakeLoadCatalog("category \"c\" \"d\" fill=name ncvars=3\ncategory \"c\" \"d\" fill=desc\n");
  ToolSession session;
  CategoryInfo info;
  ASSERT_EQ(readCategory(0, &info), 0);
  EXPECT_EQ(std::strlen(info.name), NAME_BUFFER_SIZE - 1u);
  EXPECT_EQ(info.numCvars, 3);
  ASSERT_EQ(readCategory(1, &info), 0);
  EXPECT_EQ(std::strlen(info.description), DESCRIPTION_BUFFER_SIZE - 1u);
}

}  // namespace
