#include "tests/fake_mpit/catalog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "tests/fake_mpit/fake_control.h"

namespace {

using namespace std::string_literals;
using nevi_fake::parseCatalog;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(ParseCatalog, ReadsEveryKindOfLine) {
  const nevi_fake::FakeCatalog c = parseCatalog(R"(# a comment, then a blank line

cvar "A\x41" MPI_UNSIGNED_LONG_LONG "d\0e" nameLen=-3 fill=desc
cvar "B" 0x4c00ffff "" descLen=0x10 fill=name
category "cat" "about" cvars=1,7,-2 ncvars=99 nameLen=2
category "none" "" cvars=
cvar_count 5
category_count -1
fail MPI_T_cvar_get_info 1 MPI_T_ERR_INVALID_INDEX after=1
fail MPI_T_finalize * -7
typename MPI_FLOAT "float!"
initialized yes
finalized no
)",
                                                "test");
  ASSERT_EQ(c.variables.size(), 2u);
  EXPECT_EQ(c.variables[0].name.text, "AA");
  EXPECT_EQ(c.variables[0].name.reportedLen, -3);
  EXPECT_EQ(c.variables[0].datatype, MPI_UNSIGNED_LONG_LONG);
  EXPECT_EQ(c.variables[0].description.text, "d\0e"s);
  EXPECT_TRUE(c.variables[0].description.fill);
  EXPECT_FALSE(c.variables[0].name.fill);
  EXPECT_EQ(c.variables[1].datatype, static_cast<MPI_Datatype>(0x4c00ffff));
  EXPECT_EQ(c.variables[1].description.reportedLen, 16);
  EXPECT_TRUE(c.variables[1].name.fill);
  ASSERT_EQ(c.categories.size(), 2u);
  EXPECT_THAT(c.categories[0].members, ElementsAre(1, 7, -2));
  EXPECT_EQ(c.categories[0].reportedVariables, 99);
  EXPECT_EQ(c.categories[0].name.reportedLen, 2);
  EXPECT_TRUE(c.categories[1].members.empty());
  EXPECT_FALSE(c.categories[1].reportedVariables);
  EXPECT_EQ(c.reportedVariableCount, 5);
  EXPECT_EQ(c.reportedCategoryCount, -1);
  ASSERT_EQ(c.failures.size(), 2u);
  EXPECT_EQ(c.failures[0].call, "MPI_T_cvar_get_info");
  EXPECT_EQ(c.failures[0].index, 1);
  EXPECT_EQ(c.failures[0].code, MPI_T_ERR_INVALID_INDEX);
  EXPECT_EQ(c.failures[0].after, 1);
  EXPECT_FALSE(c.failures[1].index);
  EXPECT_EQ(c.failures[1].code, -7);
  EXPECT_EQ(c.typeNames.at(MPI_FLOAT), "float!");
  EXPECT_TRUE(c.initialized);
  EXPECT_FALSE(c.finalized);
}

TEST(ParseCatalog, NamesTheLineOfEachMistake) {
  const struct {
    std::string text, message;
  } cases[] = {
      {"cvar \"A\" MPI_INT", "test:1: expected: cvar"},
      {"\ncvar A MPI_INT \"d\"", "test:2: expected: cvar"},
      {"cvar \"A\" MPI_INTEGER \"d\"", "unknown datatype MPI_INTEGER"},
      {"cvar \"A\" 12x \"d\"", "'12x' is not a number"},
      {"cvar \"A\" MPI_INT \"d\" nameLen=2147483648", "out of range"},
      {"cvar \"A\" MPI_INT \"d\" fill=both", "unknown cvar option"},
      {"cvar \"A\" MPI_INT \"d\" ncvars=1", "unknown cvar option"},
      {"cvar \"A\\q\" MPI_INT \"d\"", "unknown escape"},
      {"cvar \"A MPI_INT", "unterminated"},
      {"category \"c\" \"d\" cvars=1,,2", "'' is not a number"},
      {"category \"c\" \"d\" extra", "expected an option"},
      {"fail MPI_T_cvar_get_infos 1 62", "unknown call"},
      {"fail MPI_T_cvar_get_num 0 62", "takes no index"},
      {"fail MPI_T_cvar_get_info * 62 after=-1", "out of range"},
      {"fail MPI_T_cvar_get_info *", "expected: fail"},
      {"initialized maybe", "expected yes or no"},
      {"cvar_count 1 2", "expected: cvar_count N"},
      {"typename MPI_INT name", "expected: typename"},
      {"\"cvar\" \"A\" MPI_INT \"d\"", "keyword"},
      {"variable \"A\"", "unknown line kind"},
  };
  for (const auto& c : cases) {
    try {
      parseCatalog(c.text, "test");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const nevi_fake::CatalogError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.text;
      EXPECT_THAT(error.what(), HasSubstr("test:")) << c.text;
    }
  }
}

// The call tests below run the fake in this process, inside one session.
class FakeCalls : public ::testing::Test {
 protected:
  void load(const std::string& catalog) {
    fakeLoadCatalog(catalog);
    int provided = -1;
    ASSERT_EQ(MPI_T_init_thread(MPI_THREAD_SINGLE, &provided), MPI_SUCCESS);
    EXPECT_EQ(provided, MPI_THREAD_SINGLE);
  }
};

// Buffers are filled with '#' first so that writes past the allowed end show.
struct Texts {
  char name[16];
  char desc[16];
  int nameLen, descLen;
  Texts(int nameSize, int descSize) : nameLen(nameSize), descLen(descSize) {
    std::memset(name, '#', sizeof name);
    std::memset(desc, '#', sizeof desc);
  }
};

TEST_F(FakeCalls, HandsOutTextsLikeTheLibraries) {
  load(R"(cvar "ABCDEFG" MPI_INT "" fill=desc
cvar "N" MPI_INT "D" nameLen=1 descLen=-5
category "ABCDEFG" "AB" fill=desc
)");
  const struct {
    int index, nameSize, descSize;
    std::string name, desc;  // the first 8 bytes of each buffer afterwards
    int nameLen, descLen;
  } cases[] = {
      {0, 16, 8, "ABCDEFG\0"s, "xxxxxxxx", 8, 1},  // fill pads with 'x', no NUL
      {0, 4, 0, "ABC\0####"s, "########", 8, 1},   // cut text reports its full length
      {0, 1, 3, "\0#######"s, "xxx#####", 8, 1},
      {1, 16, 16, "N\0######"s, "D\0######"s, 1, -5},  // reported lengths are overridden
  };
  for (const auto& c : cases) {
    Texts t(c.nameSize, c.descSize);
    MPI_Datatype type = MPI_DATATYPE_NULL;
    ASSERT_EQ(MPI_T_cvar_get_info(c.index, t.name, &t.nameLen, nullptr, &type, nullptr, t.desc,
                                  &t.descLen, nullptr, nullptr),
              MPI_SUCCESS);
    EXPECT_EQ(std::string(t.name, 8), c.name) << c.index << " " << c.nameSize;
    EXPECT_EQ(std::string(t.desc, 8), c.desc) << c.index << " " << c.descSize;
    EXPECT_EQ(t.nameLen, c.nameLen);
    EXPECT_EQ(t.descLen, c.descLen);
    EXPECT_EQ(type, MPI_INT);
  }
  Texts t(3, 16);
  int cvars = -1;
  ASSERT_EQ(
      MPI_T_category_get_info(0, t.name, &t.nameLen, t.desc, &t.descLen, &cvars, nullptr, nullptr),
      MPI_SUCCESS);
  EXPECT_EQ(std::string(t.name, 4), "AB\0#"s);
  EXPECT_EQ(std::string(t.desc, 16), "ABxxxxxxxxxxxxxx");
  EXPECT_EQ(t.nameLen, 8);
  EXPECT_EQ(cvars, 0);
  // Every output may be null.
  EXPECT_EQ(MPI_T_cvar_get_info(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr),
            MPI_SUCCESS);
  EXPECT_EQ(
      MPI_T_category_get_info(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
      MPI_SUCCESS);
}

TEST_F(FakeCalls, RefusesIndicesOutOfRangeWhateverTheReportedCounts) {
  load(R"(cvar "a" MPI_INT ""
category "c" "" cvars=0
cvar_count 3
category_count 0
)");
  int count = -1;
  EXPECT_EQ(MPI_T_cvar_get_num(&count), MPI_SUCCESS);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(MPI_T_category_get_num(&count), MPI_SUCCESS);
  EXPECT_EQ(count, 0);
  const auto cvarInfo = [](int i) {
    return MPI_T_cvar_get_info(i, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr);
  };
  const auto categoryInfo = [](int i) {
    return MPI_T_category_get_info(i, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr);
  };
  EXPECT_EQ(cvarInfo(0), MPI_SUCCESS);
  EXPECT_EQ(categoryInfo(0), MPI_SUCCESS);
  for (const int bad : {-1, 1, 2}) {
    EXPECT_EQ(cvarInfo(bad), MPI_T_ERR_INVALID_INDEX) << bad;
    EXPECT_EQ(categoryInfo(bad), MPI_T_ERR_INVALID_INDEX) << bad;
    int indices[1];
    EXPECT_EQ(MPI_T_category_get_cvars(bad, 1, indices), MPI_T_ERR_INVALID_INDEX) << bad;
  }
}

TEST_F(FakeCalls, ReturnsMembersWithinTheGivenLength) {
  load(R"(category "c" "" cvars=4,-1,9 ncvars=-2
category "other" ""
)");
  int index = -1;
  EXPECT_EQ(MPI_T_category_get_index("other", &index), MPI_SUCCESS);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(MPI_T_category_get_index("c ", &index), MPI_T_ERR_INVALID_NAME);
  EXPECT_EQ(MPI_T_category_get_index("", &index), MPI_T_ERR_INVALID_NAME);
  int cvars = 0;
  EXPECT_EQ(
      MPI_T_category_get_info(0, nullptr, nullptr, nullptr, nullptr, &cvars, nullptr, nullptr),
      MPI_SUCCESS);
  EXPECT_EQ(cvars, -2);
  for (const int len : {0, 2, 3, 5}) {
    int indices[6] = {7, 7, 7, 7, 7, 7};
    ASSERT_EQ(MPI_T_category_get_cvars(0, len, indices), MPI_SUCCESS);
    const int expected[6] = {4, -1, 9, 7, 7, 7};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(indices[i], i < len ? expected[i] : 7) << len << i;
  }
  EXPECT_EQ(MPI_T_category_get_cvars(0, -1, nullptr), MPI_T_ERR_INVALID);
}

TEST_F(FakeCalls, InjectsFailuresAndRecordsEveryCall) {
  load(R"(cvar "a" MPI_INT ""
cvar "b" MPI_INT ""
fail MPI_T_cvar_get_info 1 73 after=1
fail MPI_T_cvar_get_num * 5
)");
  const auto cvarInfo = [](int i) {
    return MPI_T_cvar_get_info(i, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr);
  };
  int count = -1;
  EXPECT_EQ(MPI_T_cvar_get_num(&count), 5);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(cvarInfo(0), MPI_SUCCESS);
  EXPECT_EQ(cvarInfo(1), MPI_SUCCESS);
  EXPECT_EQ(cvarInfo(0), MPI_SUCCESS);
  EXPECT_EQ(cvarInfo(1), 73);
  EXPECT_EQ(cvarInfo(1), 73);
  int index;
  EXPECT_EQ(MPI_T_category_get_index("a\nb", &index), MPI_T_ERR_INVALID_NAME);
  int indices[2];
  EXPECT_EQ(MPI_T_category_get_cvars(3, 2, indices), MPI_T_ERR_INVALID_INDEX);
  EXPECT_EQ(fakeOpenSessions(), 1);
  EXPECT_EQ(MPI_T_finalize(), MPI_SUCCESS);
  EXPECT_EQ(fakeOpenSessions(), 0);
  // Outside a session every call is refused, and still recorded.
  EXPECT_EQ(cvarInfo(0), MPI_T_ERR_NOT_INITIALIZED);
  EXPECT_EQ(MPI_T_finalize(), MPI_T_ERR_NOT_INITIALIZED);
  EXPECT_THAT(fakeCalls(),
              ElementsAre("MPI_T_init_thread", "MPI_T_cvar_get_num", "MPI_T_cvar_get_info 0",
                          "MPI_T_cvar_get_info 1", "MPI_T_cvar_get_info 0", "MPI_T_cvar_get_info 1",
                          "MPI_T_cvar_get_info 1", "MPI_T_category_get_index a\\nb",
                          "MPI_T_category_get_cvars 3 2", "MPI_T_finalize", "MPI_T_cvar_get_info 0",
                          "MPI_T_finalize"));
  fakeResetCalls();
  EXPECT_TRUE(fakeCalls().empty());
}

TEST(FakeMpi, AFailedOpeningFailsTheCallsAfterIt) {
  fakeLoadCatalog("fail MPI_T_init_thread * 61\n");
  int count = 0;
  EXPECT_EQ(MPI_T_init_thread(MPI_THREAD_SINGLE, nullptr), 61);
  EXPECT_EQ(MPI_T_cvar_get_num(&count), MPI_T_ERR_NOT_INITIALIZED);
}

TEST(FakeMpi, NamesDatatypesOnlyWhileInitialised) {
  fakeLoadCatalog(R"(initialized yes
typename 0x4c00ffff "mine"
typename MPI_FLOAT "renamed"
)");
  const struct {
    MPI_Datatype type;
    std::string name;
  } cases[] = {
      {static_cast<MPI_Datatype>(0x4c00ffff), "mine"},
      {MPI_FLOAT, "renamed"},
      {MPI_C_BOOL, "MPI_C_BOOL"},
      {MPI_INT64_T, "MPI_INT64_T"},
      {static_cast<MPI_Datatype>(0x4c00fffe), ""},
  };
  for (const auto& c : cases) {
    char name[MPI_MAX_OBJECT_NAME] = "junk";
    int length = -1;
    EXPECT_EQ(MPI_Type_get_name(c.type, name, &length), MPI_SUCCESS);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(length, static_cast<int>(c.name.size()));
  }
  int flag = -1;
  EXPECT_EQ(MPI_Initialized(&flag), MPI_SUCCESS);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(MPI_Finalized(&flag), MPI_SUCCESS);
  EXPECT_EQ(flag, 0);
  EXPECT_THAT(fakeCalls(),
              ElementsAre("MPI_Type_get_name 0x4c00ffff", "MPI_Type_get_name MPI_FLOAT",
                          "MPI_Type_get_name MPI_C_BOOL", "MPI_Type_get_name MPI_INT64_T",
                          "MPI_Type_get_name 0x4c00fffe", "MPI_Initialized", "MPI_Finalized"));
}

TEST(FakeMpiDeathTest, EndsTheProcessLikeTheLibraries) {
  char name[MPI_MAX_OBJECT_NAME];
  int length;
  EXPECT_DEATH(
      {
        fakeLoadCatalog("");
        MPI_Type_get_name(MPI_INT, name, &length);
      },
      "fake MPI: MPI_Type_get_name called before MPI_Init");
  EXPECT_DEATH(
      {
        fakeLoadCatalog("initialized yes\nfinalized yes\n");
        MPI_Type_get_name(MPI_INT, name, &length);
      },
      "called after MPI_Finalize");
  EXPECT_DEATH(fakeLoadCatalog("cvar \"a\" MPI_INT \"\"\ncvar \"b\"\n"),
               "malformed catalog \\(loaded text\\):2: expected: cvar");
}

}  // namespace
