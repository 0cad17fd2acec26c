/*
 * Checks which text datatypeName gives for a handle, against a fake MPI library whose state and
 * datatype names come from a catalog text. Each test loads a catalog first, then compares the
 * texts returned. Where it matters that the library was left alone, the fake's log of calls is
 * searched as well, since the text by itself would not show a needless call.
 */
#include "nevi_info/model/variables/datatypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/fake_mpit/fake_control.h"

namespace {

// Matching at position 0 finds an entry that begins with the call's name, whatever arguments
// follow it in the log.
bool askedLibraryForName() {
  const auto& calls = fakeCalls();
  return std::any_of(calls.begin(), calls.end(), [](const std::string& call) {
    return call.rfind("MPI_Type_get_name", 0) == 0;
  });
}

struct NameCase {
  MPI_Datatype datatype;
  const char* text;
};

TEST(DatatypeName, NamesEveryPredefinedDatatypeWithoutAskingTheLibrary) {
  fakeLoadCatalog("");
  const NameCase cases[] = {
      {MPI_INT, "MPI_INT"},
      {MPI_UNSIGNED, "MPI_UNSIGNED"},
      {MPI_UNSIGNED_LONG, "MPI_UNSIGNED_LONG"},
      {MPI_UNSIGNED_LONG_LONG, "MPI_UNSIGNED_LONG_LONG"},
      {MPI_COUNT, "MPI_COUNT"},
      {MPI_CHAR, "MPI_CHAR"},
      {MPI_DOUBLE, "MPI_DOUBLE"},
      {MPI_DATATYPE_NULL, "Invalid MPI datatype:NULL"},
      {MPI_C_BOOL, "Invalid:MPI_C_BOOL"},
      {MPI_FLOAT, "Invalid:MPI_FLOAT"},
      {MPI_INT64_T, "Invalid:MPI_INT64_T"},
      {MPI_AINT, "Invalid:MPI_AINT"},
      {MPI_OFFSET, "Invalid:MPI_OFFSET"},
  };
  char buffer[DATATYPE_NAME_SIZE];
  // One buffer serves all the cases because each text is compared before the next call, and these
  // texts come from the tables, not from the buffer.
  for (const NameCase& c : cases) EXPECT_STREQ(datatypeName(c.datatype, buffer), c.text);
  EXPECT_FALSE(askedLibraryForName());
}

// Asking before MPI_Init would end the process in both real libraries (and
// in the fake, which aborts there as they do).
TEST(DatatypeName, UnknownHandleIsNotSentToALibraryThatIsNotInitialised) {
  const MPI_Datatype unknown = static_cast<MPI_Datatype>(0x4c00ffff);
  // The catalog can name the handle in both states, before initialisation and after finalisation,
  // so the unknown text shows that the name was not fetched.
  for (const char* state : {"initialized no\n", "initialized yes\nfinalized yes\n"}) {
    fakeLoadCatalog(std::string(state) + "typename 0x4c00ffff \"MY_TYPE\"\n");
    char buffer[DATATYPE_NAME_SIZE];
    EXPECT_STREQ(datatypeName(unknown, buffer), "Invalid: Unknown datatype name") << state;
    EXPECT_FALSE(askedLibraryForName()) << state;
  }
}

TEST(DatatypeName, UnknownHandleTakesTheLibraryNameWhenInitialised) {
  fakeLoadCatalog(
      "initialized yes\n"
      "typename 0x4c00ffff \"MY_TYPE\"\n"
      "typename 0x4c00fffe \"OTHER\"\n");
  char firstBuffer[DATATYPE_NAME_SIZE];
  char secondBuffer[DATATYPE_NAME_SIZE];
  const char* first = datatypeName(static_cast<MPI_Datatype>(0x4c00ffff), firstBuffer);
  EXPECT_STREQ(first, "Invalid:MY_TYPE");
  // Each text lives in the buffer it was given: naming another handle
  // leaves the first name as it was.
  EXPECT_STREQ(datatypeName(static_cast<MPI_Datatype>(0x4c00fffe), secondBuffer),
               "Invalid:OTHER");
  EXPECT_STREQ(first, "Invalid:MY_TYPE");
  // The catalog has no name for this handle, so the fixed text comes back in place of the prefix
  // already copied into the buffer.
  EXPECT_STREQ(datatypeName(static_cast<MPI_Datatype>(0x4c00fffd), secondBuffer),
               "Invalid: Unknown datatype name");
}

}  // namespace
