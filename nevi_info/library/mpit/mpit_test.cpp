/*
 * Runs the control-variable and category readers, the session and the failure builder against a
 * fake MPI library. Each test first loads a catalog text that tells the fake what to declare, then
 * makes its calls and checks the records, texts and codes that come back. The readers are called
 * while a ToolSession lives, since the tool interface has to be open for them.
 */
#include "nevi_info/library/mpit/mpit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/fake_mpit/fake_control.h"

namespace {

TEST(ToolSession, ClosesTheInterfaceOnEveryPath) {
  fakeLoadCatalog("");
  {
    // The inner block ends the session's life, so the checks after it see what the destructor did.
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
  ASSERT_FALSE(readVariable(0, &info));
  // Of the 256 bytes the last holds the NUL, so 255 characters remain.
  EXPECT_EQ(std::strlen(info.name), NAME_BUFFER_SIZE - 1u);
  EXPECT_STREQ(info.description, "desc");
  ASSERT_FALSE(readVariable(1, &info));
  EXPECT_STREQ(info.name, "name");
  EXPECT_EQ(std::strlen(info.description), DESCRIPTION_BUFFER_SIZE - 1u);
}

TEST(ReadVariable, KeepsWhatTheLibraryReportsAndCutsLongTexts) {
  const std::string longText(3000, 'd');
  fakeLoadCatalog("cvar \"v\" MPI_DOUBLE \"" + longText + "\" nameLen=-7\n");
  ToolSession session;
  VariableInfo info;
  ASSERT_FALSE(readVariable(0, &info));
  EXPECT_EQ(info.nameLen, -7);
  // The reported length counts the NUL: 3000 characters give 3001, while the record keeps only the
  // first 2047.
  EXPECT_EQ(info.descLen, 3001);
  EXPECT_EQ(std::string(info.description), longText.substr(0, DESCRIPTION_BUFFER_SIZE - 1));
  EXPECT_EQ(info.datatype, MPI_DOUBLE);
}

TEST(ReadVariable, RefusedIndexLeavesEmptyTexts) {
  fakeLoadCatalog("cvar \"v\" MPI_INT \"d\"\n");
  ToolSession session;
  VariableInfo info;
  // Junk in every byte first, so that an empty text can only come from the refused call's
  // handling.
  std::memset(&info, 'x', sizeof info);
  EXPECT_EQ(readVariable(5, &info).code, MPI_T_ERR_INVALID_INDEX);
  EXPECT_STREQ(info.name, "");
  EXPECT_STREQ(info.description, "");
}

TEST(ReadCategory, TextsThatFillTheWholeBufferAreTerminatedInside) {
  fakeLoadCatalog("category \"c\" \"d\" fill=name ncvars=3\ncategory \"c\" \"d\" fill=desc\n");
  ToolSession session;
  CategoryInfo info;
  ASSERT_FALSE(readCategory(0, &info));
  EXPECT_EQ(std::strlen(info.name), NAME_BUFFER_SIZE - 1u);
  EXPECT_EQ(info.numCvars, 3);
  ASSERT_FALSE(readCategory(1, &info));
  EXPECT_EQ(std::strlen(info.description), DESCRIPTION_BUFFER_SIZE - 1u);
}

// A failed call names itself and its code; the library's own text for the
// code comes along only when the library explains it.
TEST(CallFailure, CarriesTheLibrarysTextOnlyWhereItExplainsTheCode) {
  fakeLoadCatalog("error_string MPI_T_ERR_INVALID_INDEX \"Invalid index\"\n");
  const struct {
    int code;
    const char* text;
  } cases[] = {{MPI_T_ERR_INVALID_INDEX, "Invalid index"}, {MPI_T_ERR_INVALID_NAME, ""}};
  for (const auto& c : cases) {
    const Failure failure = callFailure("MPI_T_cvar_get_info", c.code);
    EXPECT_EQ(failure.kind, FailureKind::CALL);
    EXPECT_STREQ(failure.call, "MPI_T_cvar_get_info");
    EXPECT_EQ(failure.code, c.code);
    EXPECT_STREQ(failure.text, c.text);
  }
  ToolSession session;
  VariableInfo info;
  // The library's text also arrives through a reader's failure, not only from a direct call.
  EXPECT_STREQ(readVariable(5, &info).text, "Invalid index");
}

}  // namespace
