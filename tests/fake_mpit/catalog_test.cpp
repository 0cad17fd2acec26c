/*
 * Checks a fake MPI tool interface from both ends: first the catalog parser alone, by looking at
 * the structures parseCatalog returns, then the MPI_T and MPI calls that answer from a loaded
 * catalog. The call tests share process-wide state, namely the current catalog, the call record
 * and the counts of sessions, handles and info objects. fakeLoadCatalog starts that state afresh,
 * so a test loads its own catalog before its first call and need not close what an earlier one
 * left open. The fixture's load also opens the session that the MPI_T queries need; the plain
 * tests open one themselves or look at what happens without one.
 */
#include "tests/fake_mpit/catalog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <optional>

#include "tests/fake_mpit/fake_control.h"

namespace {

using namespace std::string_literals;
using nevi_fake::parseCatalog;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// What MPI_T_cvar_read writes for a value of type T.
template <typename T>
std::string bytesOf(T value) {
  // Takes the raw bytes of the object, so the expected text has the width and byte order of the
  // machine running the test. The argument's C type fixes the width and must match the datatype
  // under test: bytesOf(-3.0) gives the bytes of a double, while bytesOf(-3) would give those of
  // an int and never compare equal.
  std::string bytes(sizeof value, '\0');
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

TEST(ParseCatalog, ReadsEveryKindOfLine) {
  // In the raw string the backslashes reach the parser untouched, so it is the parser that turns
  // \x41 into A and \0 into a NUL, not the compiler. The comment and the blank line must produce
  // no entry.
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
  // The entries are indexed right after this, so a wrong size has to end the test here rather than
  // let the next lines read past the vector.
  ASSERT_EQ(c.variables.size(), 2u);
  EXPECT_EQ(c.variables[0].name.text, "AA");
  EXPECT_EQ(c.variables[0].name.reportedLen, -3);
  EXPECT_EQ(c.variables[0].datatype, MPI_UNSIGNED_LONG_LONG);
  // The s suffix keeps the NUL inside the expected text, three characters in all. Without it the
  // literal would end at the NUL and compare as just "d".
  EXPECT_EQ(c.variables[0].description.text, "d\0e"s);
  EXPECT_TRUE(c.variables[0].description.fill);
  EXPECT_FALSE(c.variables[0].name.fill);
  // A datatype written as a number is taken as the handle value itself, with no check that MPI
  // knows it. This is how a catalog declares a type that has no predefined name.
  EXPECT_EQ(c.variables[1].datatype, static_cast<MPI_Datatype>(0x4c00ffff));
  EXPECT_EQ(c.variables[1].description.reportedLen, 16);
  EXPECT_TRUE(c.variables[1].name.fill);
  ASSERT_EQ(c.categories.size(), 2u);
  // Members are kept as written, even 7 and -2, which match none of the two variables declared. A
  // catalog can therefore describe a category that points nowhere.
  EXPECT_THAT(c.categories[0].members, ElementsAre(1, 7, -2));
  EXPECT_EQ(c.categories[0].reportedVariables, 99);
  EXPECT_EQ(c.categories[0].name.reportedLen, 2);
  // Nothing after `cvars=` means an empty list. An empty item between two commas, as in `1,,2`, is
  // a mistake instead.
  EXPECT_TRUE(c.categories[1].members.empty());
  EXPECT_FALSE(c.categories[1].reportedVariables);
  EXPECT_EQ(c.reportedVariableCount, 5);
  EXPECT_EQ(c.reportedCategoryCount, -1);
  ASSERT_EQ(c.failures.size(), 2u);
  EXPECT_EQ(c.failures[0].call, "MPI_T_cvar_get_info");
  EXPECT_EQ(c.failures[0].index, 1);
  EXPECT_EQ(c.failures[0].code, MPI_T_ERR_INVALID_INDEX);
  EXPECT_EQ(c.failures[0].after, 1);
  // The `*` in the index place leaves the index unset, which makes the failure apply whatever the
  // index. The code beside it can be a symbolic name or a plain number, negative ones included.
  EXPECT_FALSE(c.failures[1].index);
  EXPECT_EQ(c.failures[1].code, -7);
  EXPECT_EQ(c.typeNames.at(MPI_FLOAT), "float!");
  EXPECT_TRUE(c.initialized);
  EXPECT_FALSE(c.finalized);
}

TEST(ParseCatalog, ReadsVariableTraitsEnumerationsSubcategoriesAndVersions) {
  // Enumerations stand before the variables that use them because a name is looked up when its
  // line is read. The link is stored as a position: `enum=e2` names the second one declared and
  // becomes 1, and `enum="boolean"` becomes 0, so the name works with or without quotes.
  const nevi_fake::FakeCatalog c = parseCatalog(R"(enum "boolean" "false"=0 "a=b"=-1
enum "e2" "x"=0x10 count=7 nameLen=3 itemLen=-2 fill=items fill=name
cvar "plain" MPI_INT ""
cvar "all" MPI_CHAR "" value="on \"x\"" fill=value count=2147483647 verbosity=MPI_T_VERBOSITY_TUNER_ALL binding=MPI_T_BIND_MPI_COMM scope=MPI_T_SCOPE_GROUP_EQ enum=e2
cvar "raw" MPI_INT "" verbosity=0 binding=-3 scope=0x7 enum="boolean" count=-1
category "c" "" subcategories=2,-1 nsubcategories=9 npvars=4 pvars=3,-2 events=1 nevents=-5
fail MPI_T_cvar_handle_alloc 0 MPI_T_ERR_OUT_OF_HANDLES
fail MPI_T_cvar_read 1 1
fail MPI_T_cvar_handle_free 2 2
fail MPI_T_enum_get_item 3 3
fail MPI_T_category_get_categories 4 4
fail MPI_Get_library_version * 5
library_version "first\nsecond\n" len=-4
mpi_version 4 0
)",
                                                "test");
  ASSERT_EQ(c.enumerations.size(), 2u);
  const nevi_fake::FakeEnumeration& boolean = c.enumerations[0];
  EXPECT_EQ(boolean.name.text, "boolean");
  ASSERT_EQ(boolean.items.size(), 2u);
  EXPECT_EQ(boolean.items[0].name.text, "false");
  EXPECT_EQ(boolean.items[0].value, 0);
  // Only the equals sign after the closing quote separates name from value, so `"a=b"=-1` is the
  // name a=b with the value -1.
  EXPECT_EQ(boolean.items[1].name.text, "a=b");
  EXPECT_EQ(boolean.items[1].value, -1);
  EXPECT_FALSE(boolean.reportedItems);
  EXPECT_FALSE(boolean.items[1].name.reportedLen);
  const nevi_fake::FakeEnumeration& e2 = c.enumerations[1];
  EXPECT_EQ(e2.items.at(0).value, 16);
  EXPECT_EQ(e2.reportedItems, 7);
  EXPECT_EQ(e2.name.reportedLen, 3);
  EXPECT_TRUE(e2.name.fill);
  // On an enum line nameLen and fill=name belong to the enumeration's own name, while itemLen and
  // fill=items go to the names of its items. The values differ here, 3 against -2, so that a
  // mix-up between the two would show.
  EXPECT_EQ(e2.items[0].name.reportedLen, -2);
  EXPECT_TRUE(e2.items[0].name.fill);

  ASSERT_EQ(c.variables.size(), 3u);
  const nevi_fake::FakeVariable& plain = c.variables[0];
  // The plain variable gives no options, so these are the defaults of FakeVariable. Tests that
  // leave the options out depend on them.
  EXPECT_EQ(plain.verbosity, MPI_T_VERBOSITY_USER_BASIC);
  EXPECT_EQ(plain.binding, MPI_T_BIND_NO_OBJECT);
  EXPECT_EQ(plain.scope, MPI_T_SCOPE_ALL);
  EXPECT_FALSE(plain.enumeration);
  EXPECT_FALSE(plain.reportedCount);
  const nevi_fake::FakeVariable& all = c.variables[1];
  ASSERT_TRUE(all.value);
  EXPECT_EQ(all.value->text, "on \"x\"");
  EXPECT_TRUE(all.value->fill);
  // The count 2147483647 is the largest an int holds and is still accepted; one more would be
  // refused as out of range.
  EXPECT_EQ(all.reportedCount, INT_MAX);
  EXPECT_EQ(all.verbosity, MPI_T_VERBOSITY_TUNER_ALL);
  EXPECT_EQ(all.binding, MPI_T_BIND_MPI_COMM);
  EXPECT_EQ(all.scope, MPI_T_SCOPE_GROUP_EQ);
  EXPECT_EQ(all.enumeration, 1u);
  const nevi_fake::FakeVariable& raw = c.variables[2];
  // The numeric spelling goes through for verbosity, binding and scope even when it matches no MPI
  // constant, as with binding=-3, while an unknown symbolic name is an error.
  EXPECT_EQ(raw.verbosity, 0);
  EXPECT_EQ(raw.binding, -3);
  EXPECT_EQ(raw.scope, 7);
  EXPECT_EQ(raw.enumeration, 0u);
  EXPECT_EQ(raw.reportedCount, -1);

  ASSERT_EQ(c.categories.size(), 1u);
  EXPECT_THAT(c.categories[0].subcategories, ElementsAre(2, -1));
  EXPECT_EQ(c.categories[0].reportedSubcategories, 9);
  // The reported count and the list are independent: npvars=4 comes first on the line and the two
  // indices of pvars=3,-2 do not change it.
  EXPECT_EQ(c.categories[0].reportedPerformanceVariables, 4);
  EXPECT_EQ(c.categories[0].performanceVariables, (std::vector<int>{3, -2}));
  EXPECT_EQ(c.categories[0].events, std::vector<int>{1});
  EXPECT_EQ(c.categories[0].reportedEvents, -5);
  EXPECT_TRUE(c.categories[0].members.empty());

  ASSERT_EQ(c.failures.size(), 6u);
  EXPECT_EQ(c.failures[0].code, MPI_T_ERR_OUT_OF_HANDLES);
  // The first five fail lines were written with the indices 0 to 4 in order, so the loop counter
  // is also the expected index. The sixth uses `*` and is checked separately below.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(c.failures[static_cast<size_t>(i)].index, i);
  EXPECT_EQ(c.failures[4].call, "MPI_T_category_get_categories");
  EXPECT_FALSE(c.failures[5].index);

  EXPECT_EQ(c.libraryVersion.text, "first\nsecond\n");
  EXPECT_EQ(c.libraryVersion.reportedLen, -4);
  EXPECT_EQ(c.version, 4);
  EXPECT_EQ(c.subversion, 0);
  // An empty text is a valid catalog and leaves the defaults in place. The version lines above
  // must have replaced exactly these values.
  const nevi_fake::FakeCatalog empty = parseCatalog("", "test");
  EXPECT_EQ(empty.libraryVersion.text, "Fake MPI tool interface 1.0\n");
  EXPECT_FALSE(empty.libraryVersion.reportedLen);
  EXPECT_EQ(empty.version, 3);
  EXPECT_EQ(empty.subversion, 1);
}

TEST(ParseCatalog, StoresEachValueAsItsDatatypeLaysItOut) {
  // Without value= a numeric type or a bool holds zero and MPI_CHAR an empty text, whereas a type
  // the fake cannot give values for holds nothing at all. The large numbers sit at the edges of
  // their types; 4294967296 is one more than a 32-bit unsigned can hold, so it fails if
  // MPI_UNSIGNED_LONG is read too narrowly.
  const struct {
    std::string type, option;
    std::optional<std::string> bytes;  // nullopt: no value can be read
  } cases[] = {
      {"MPI_INT", "", bytesOf(0)},
      {"MPI_INT", "value=-2147483648", bytesOf(INT_MIN)},
      {"MPI_UNSIGNED", "value=0xffffffff", bytesOf(UINT_MAX)},
      {"MPI_UNSIGNED_LONG", "value=4294967296", bytesOf(4294967296ul)},
      {"MPI_UNSIGNED_LONG_LONG", "value=18446744073709551615", bytesOf(ULLONG_MAX)},
      {"MPI_COUNT", "value=-9223372036854775808", bytesOf<MPI_Count>(LLONG_MIN)},
      {"MPI_INT64_T", "value=-1", bytesOf<int64_t>(-1)},
      {"MPI_DOUBLE", "value=2.5", bytesOf(2.5)},
      {"MPI_DOUBLE", "value=-3", bytesOf(-3.0)},
      {"MPI_FLOAT", "value=0.5", bytesOf(0.5f)},
      {"MPI_C_BOOL", "", "\0"s},
      {"MPI_C_BOOL", "value=0xbf", "\xbf"},
      {"MPI_CHAR", "", ""},
      {"MPI_CHAR", R"(value="a\0b")", "a\0b"s},
      {"MPI_LONG_DOUBLE", "", std::nullopt},
      {"0x4c00ffff", "", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string line = "cvar \"v\" " + c.type + " \"\" " + c.option;
    const nevi_fake::FakeVariable v = parseCatalog(line, "test").variables.at(0);
    // Takes only the text out of the FakeText but keeps a missing value apart from an empty one:
    // MPI_CHAR without value= must give "", and MPI_LONG_DOUBLE must give nullopt.
    const std::optional<std::string> bytes = v.value ? std::optional(v.value->text) : std::nullopt;
    EXPECT_EQ(bytes, c.bytes) << line;
  }
}

TEST(ParseCatalog, NamesTheLineOfEachMistake) {
  // Each message is a fragment that must occur in the error, with the position spelled out where
  // the row is about it: a leading newline moves the mistake to test:2, and an enum declared one
  // line after its use is still unknown at test:1. The library_version row has as many characters
  // as the MPI limit, which leaves no room for the NUL; one character fewer is accepted.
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
      {"cvar \"A\" MPI_INT \"d\" value=2147483648", "out of range"},
      {"cvar \"A\" MPI_UNSIGNED \"d\" value=-1", "out of range"},
      {"cvar \"A\" MPI_UNSIGNED_LONG_LONG \"d\" value=18446744073709551616", "out of range"},
      {"cvar \"A\" MPI_C_BOOL \"d\" value=256", "out of range"},
      {"cvar \"A\" MPI_DOUBLE \"d\" value=2.5x", "'2.5x' is not a number"},
      {"cvar \"A\" MPI_INT \"d\" value=\"3\"", "value= takes no quoted text"},
      {"cvar \"A\" MPI_INT \"d\" nameLen=\"3\"", "nameLen= takes no quoted text"},
      {"cvar \"A\" MPI_CHAR \"d\" value=on", "an MPI_CHAR value is a quoted text"},
      {"cvar \"A\" MPI_LONG_DOUBLE \"d\" value=1", "gives no values of type MPI_LONG_DOUBLE"},
      {"cvar \"A\" MPI_INT \"d\" fill=value", "fill=value needs an MPI_CHAR variable"},
      {"cvar \"A\" MPI_INT \"d\" copy=whole", "copy=whole needs an MPI_CHAR variable"},
      {"cvar \"A\" MPI_INT \"d\" verbosity=MPI_T_VERBOSITY_USER", "unknown verbosity"},
      {"cvar \"A\" MPI_INT \"d\" binding=MPI_T_BIND_COMM", "unknown binding"},
      {"cvar \"A\" MPI_INT \"d\" scope=all", "'all' is not a number"},
      {"cvar \"A\" MPI_INT \"d\" count=1.5", "'1.5' is not a number"},
      {"enum \"e\" \"a\"=1\ncvar \"A\" MPI_INT \"d\" enum=f", "test:2: unknown enum \"f\""},
      {"cvar \"A\" MPI_INT \"d\" enum=e\nenum \"e\" \"a\"=1", "test:1: unknown enum"},
      {"enum \"e\" \"a\"=1\nenum \"e\"", "test:2: enum \"e\" is declared twice"},
      {"enum \"e\" \"a\"", "expected: enum"},
      {"enum e \"a\"=1", "expected: enum"},
      {"enum \"e\" \"a\"=one", "'one' is not a number"},
      {"enum \"e\" fill=desc", "unknown enum option fill=desc"},
      {"category \"c\" \"d\" subcategories=1,x", "'x' is not a number"},
      {"category \"c\" \"d\" fill=value", "unknown category option"},
      {"fail MPI_T_enum_get_info 0 62", "takes no index"},
      {"fail MPI_Get_version 0 62", "takes no index"},
      {"library_version \"x\" len=", "'' is not a number"},
      {"library_version x", "expected: library_version"},
      {"library_version \"" + std::string(MPI_MAX_LIBRARY_VERSION_STRING, 'v') + "\"",
       "exceeds MPI_MAX_LIBRARY_VERSION_STRING"},
      {"mpi_version 3", "expected: mpi_version MAJOR MINOR"},
      {"pvar \"p\" MPI_INT \"d\"", "expected: pvar"},
      {"pvar \"p\" MPI_T_PVAR_CLASS_COUNTS MPI_INT \"d\"", "unknown class"},
      {"pvar \"p\" MPI_T_PVAR_CLASS_SIZE MPI_INT \"d\" scope=MPI_T_SCOPE_ALL",
       "unknown pvar option"},
      {"pvar \"p\" 3 MPI_INT \"d\" readonly=yes", "'yes' is not a number"},
      {"event \"e\" \"d\" elements=MPI_INT", "TYPE:DISPLACEMENT"},
      {"event \"e\" \"d\" elements=MPI_INT:x", "'x' is not a number"},
      {"event \"e\" \"d\" info=1", "expected yes or no"},
      {"event \"e\" \"d\" scope=0", "unknown event option"},
      {"source \"s\" \"d\" ordering=MPI_T_SOURCE_SORTED", "unknown ordering"},
      {"source \"s\" \"d\" elements=MPI_INT:0", "unknown source option"},
      {"source \"s\"", "expected: source"},
      {"pvar_count", "expected: pvar_count N"},
      {"fail MPI_T_pvar_get_num 0 62", "takes no index"},
      {"fail MPI_Info_free 0 62", "takes no index"},
      {"refusal 15 later", "expected: refusal CODE stop|go"},
      {"error_string 15 text", "expected: error_string"},
      {"param_files", "expected: param_files"},
  };
  for (const auto& c : cases) {
    try {
      parseCatalog(c.text, "test");
      // Reached only when the parser returned without throwing. It records the failure and lets
      // the loop go on, so one wrongly accepted row does not hide the others.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const nevi_fake::CatalogError& error) {
      // Only CatalogError is caught, so another exception type would end the test as an error. The
      // second check makes sure that the source name given to parseCatalog is in the message even
      // for rows that name no position.
      EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.text;
      EXPECT_THAT(error.what(), HasSubstr("test:")) << c.text;
    }
  }
}

// The call tests below run the fake in this process, inside one session.
class FakeCalls : public ::testing::Test {
 protected:
  // Must run before the first tool call of a test, and may run again in the same test to start
  // over with another catalog. It leaves MPI_T_init_thread as the first entry of the call record,
  // which is why the expected records begin with it. A failed ASSERT here returns from load only;
  // the calling test goes on.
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
  // Both lengths work in two directions: going in they are the size the call may write, coming out
  // they are the length it reports. The sizes passed to the constructor must not exceed 16, and a
  // smaller one leaves '#' bytes behind the allowed end to catch an overrun.
  int nameLen, descLen;
  Texts(int nameSize, int descSize) : nameLen(nameSize), descLen(descSize) {
    std::memset(name, '#', sizeof name);
    std::memset(desc, '#', sizeof desc);
  }
};

// Covers how a text goes into a caller's buffer: it is cut to fit with a NUL at the end, unless
// fill asks for the whole buffer without one. The reported length is that of the full text plus
// its NUL, so ABCDEFG gives 8 and an empty description gives 1, whatever the buffer held.
TEST_F(FakeCalls, HandsOutTextsLikeTheLibraries) {
  load(R"(cvar "ABCDEFG" MPI_INT "" fill=desc
cvar "N" MPI_INT "D" nameLen=1 descLen=-5
category "ABCDEFG" "AB" fill=desc
)");
  // With size 4, ABCDEFG becomes ABC and a NUL, and the bytes behind stay '#'. Size 1 has room for
  // the NUL alone, and size 0 leaves the buffer untouched though the length is still reported.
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
    // The buffers are built anew for each row because the call overwrites the lengths that told it
    // the sizes, and the '#' marks must be whole again.
    Texts t(c.nameSize, c.descSize);
    MPI_Datatype type = MPI_DATATYPE_NULL;
    ASSERT_EQ(MPI_T_cvar_get_info(c.index, t.name, &t.nameLen, nullptr, &type, nullptr, t.desc,
                                  &t.descLen, nullptr, nullptr),
              MPI_SUCCESS);
    // Compares a fixed eight bytes rather than a C string, so the NUL and the untouched '#' bytes
    // after it are part of the check. A filled buffer has no NUL to stop at either.
    EXPECT_EQ(std::string(t.name, 8), c.name) << c.index << " " << c.nameSize;
    EXPECT_EQ(std::string(t.desc, 8), c.desc) << c.index << " " << c.descSize;
    EXPECT_EQ(t.nameLen, c.nameLen);
    EXPECT_EQ(t.descLen, c.descLen);
    EXPECT_EQ(type, MPI_INT);
  }
  // The same rules for a category: size 3 leaves AB and a NUL, and the filled description is AB
  // followed by fourteen x up to the size of 16.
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

// The reported counts and the valid indices are separate matters. Three variables are reported but
// only index 0 answers; no categories are reported, yet category 0 does. A caller that trusts the
// count must cope with the refusals this gives.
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
  // All outputs are null, so the return code is the only result.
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
  // The lookup compares whole names: a trailing space makes "c " a different name from "c", and an
  // empty name matches nothing.
  EXPECT_EQ(MPI_T_category_get_index("c ", &index), MPI_T_ERR_INVALID_NAME);
  EXPECT_EQ(MPI_T_category_get_index("", &index), MPI_T_ERR_INVALID_NAME);
  int cvars = 0;
  EXPECT_EQ(
      MPI_T_category_get_info(0, nullptr, nullptr, nullptr, nullptr, &cvars, nullptr, nullptr),
      MPI_SUCCESS);
  EXPECT_EQ(cvars, -2);
  // The lengths cover no room, too little, an exact fit and more than the three members. Slots
  // beyond the length or beyond the members must keep their 7, so with 5 the last three of the six
  // stay as they were. The reported count of -2 plays no part here.
  for (const int len : {0, 2, 3, 5}) {
    int indices[6] = {7, 7, 7, 7, 7, 7};
    ASSERT_EQ(MPI_T_category_get_cvars(0, len, indices), MPI_SUCCESS);
    const int expected[6] = {4, -1, 9, 7, 7, 7};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(indices[i], i < len ? expected[i] : 7) << len << i;
  }
  // A negative length is an error of its own, not an empty request like length 0, which succeeds.
  EXPECT_EQ(MPI_T_category_get_cvars(0, -1, nullptr), MPI_T_ERR_INVALID);
}

// Shows how `after` counts. Only calls that match the fail line use it up: the call for index 1
// passes once, the calls for index 0 do not count, and from the second call for index 1 on the
// result stays 73.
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
  // An injected failure must leave the output alone, so the starting value is still there.
  EXPECT_EQ(count, -1);
  EXPECT_EQ(cvarInfo(0), MPI_SUCCESS);
  EXPECT_EQ(cvarInfo(1), MPI_SUCCESS);
  EXPECT_EQ(cvarInfo(0), MPI_SUCCESS);
  EXPECT_EQ(cvarInfo(1), 73);
  EXPECT_EQ(cvarInfo(1), 73);
  int index;
  // A newline inside the argument is written as a backslash and an n in the record, which keeps
  // one call on one line.
  EXPECT_EQ(MPI_T_category_get_index("a\nb", &index), MPI_T_ERR_INVALID_NAME);
  int indices[2];
  EXPECT_EQ(MPI_T_category_get_cvars(3, 2, indices), MPI_T_ERR_INVALID_INDEX);
  EXPECT_EQ(fakeOpenSessions(), 1);
  EXPECT_EQ(MPI_T_finalize(), MPI_SUCCESS);
  EXPECT_EQ(fakeOpenSessions(), 0);
  // Outside a session every call is refused, and still recorded.
  EXPECT_EQ(cvarInfo(0), MPI_T_ERR_NOT_INITIALIZED);
  EXPECT_EQ(MPI_T_finalize(), MPI_T_ERR_NOT_INITIALIZED);
  // The record holds calls in order whether they succeeded, failed by injection or were refused,
  // so a caller's full sequence can be compared. The arguments that select something are kept,
  // here the index and for MPI_T_category_get_cvars the length as well.
  EXPECT_THAT(fakeCalls(),
              ElementsAre("MPI_T_init_thread", "MPI_T_cvar_get_num", "MPI_T_cvar_get_info 0",
                          "MPI_T_cvar_get_info 1", "MPI_T_cvar_get_info 0", "MPI_T_cvar_get_info 1",
                          "MPI_T_cvar_get_info 1", "MPI_T_category_get_index a\\nb",
                          "MPI_T_category_get_cvars 3 2", "MPI_T_finalize", "MPI_T_cvar_get_info 0",
                          "MPI_T_finalize"));
  fakeResetCalls();
  EXPECT_TRUE(fakeCalls().empty());
}

// Buffers are filled with '#' first; `written` is what the call must have
// put at their start, and every byte after it must still be '#'.
void expectWritten(const unsigned char* buffer, size_t size, const std::string& written,
                   const std::string& label) {
  // The first check reads written.size() bytes, so `written` must not be longer than the buffer.
  // An empty one makes the loop cover the whole buffer, which is how a call that must write
  // nothing is checked.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), written.size()), written) << label;
  // The ASSERT stops at the first stray byte, so an overrun gives one message instead of hundreds.
  for (size_t i = written.size(); i < size; ++i)
    ASSERT_EQ(buffer[i], '#') << label << ": byte " << i << " written";
}

TEST_F(FakeCalls, ReadsEachValueThroughAHandle) {
  load(R"(cvar "i" MPI_INT "" value=-5
cvar "u" MPI_UNSIGNED "" value=0xfffffffe
cvar "ul" MPI_UNSIGNED_LONG "" value=5000000000
cvar "ull" MPI_UNSIGNED_LONG_LONG "" value=0xffffffffffffffff
cvar "n" MPI_COUNT "" value=-7
cvar "d" MPI_DOUBLE "" value=2.5
cvar "b" MPI_C_BOOL "" value=0xbf
cvar "s" MPI_CHAR "" value="on"
cvar "unset" MPI_INT ""
cvar "lying" MPI_INT "" value=1 count=3
)");
  // The count is what the allocation reports, the text is what the read puts in the buffer, and
  // the two need not agree. The two letters of "on" report 384 but write three bytes, and the last
  // row reports three elements but writes a single int.
  const struct {
    int index, count;
    std::string written;
  } cases[] = {
      {0, 1, bytesOf(-5)},
      {1, 1, bytesOf(0xfffffffeu)},
      {2, 1, bytesOf(5000000000ul)},
      {3, 1, bytesOf(ULLONG_MAX)},
      {4, 1, bytesOf<MPI_Count>(-7)},
      {5, 1, bytesOf(2.5)},
      {6, 1, "\xbf"},  // one raw byte, whatever a bool should hold
      {7, 384, "on\0"s},
      {8, 1, bytesOf(0)},
      {9, 3, bytesOf(1)},  // a lying count does not make it write more elements
  };
  std::vector<std::string> expectedCalls;
  // Goes through the whole life of a handle for each variable: allocate, read, free. Since each
  // one is freed before the next is made, the open count is 1 in the middle and 0 at the end of
  // each pass.
  for (const auto& c : cases) {
    MPI_T_cvar_handle handle = MPI_T_CVAR_HANDLE_NULL;
    int count = -9;
    ASSERT_EQ(MPI_T_cvar_handle_alloc(c.index, nullptr, &handle, &count), MPI_SUCCESS);
    EXPECT_EQ(count, c.count) << c.index;
    EXPECT_EQ(fakeOpenHandles(), 1);
    unsigned char buffer[512];
    std::memset(buffer, '#', sizeof buffer);
    ASSERT_EQ(MPI_T_cvar_read(handle, buffer), MPI_SUCCESS);
    expectWritten(buffer, sizeof buffer, c.written, std::to_string(c.index));
    ASSERT_EQ(MPI_T_cvar_handle_free(&handle), MPI_SUCCESS);
    // Free takes the address of the handle because it also resets the caller's copy to the null
    // handle.
    EXPECT_EQ(handle, MPI_T_CVAR_HANDLE_NULL);
    EXPECT_EQ(fakeOpenHandles(), 0);
    // The record identifies a handle by the index of its variable, not by its address, so the
    // expected entries can be built from the table alone.
    for (const char* call :
         {"MPI_T_cvar_handle_alloc ", "MPI_T_cvar_read ", "MPI_T_cvar_handle_free "})
      expectedCalls.push_back(call + std::to_string(c.index));
  }
  // The session was opened by load before the loop ran, so its entry goes in front of those
  // collected.
  expectedCalls.insert(expectedCalls.begin(), "MPI_T_init_thread");
  EXPECT_EQ(fakeCalls(), expectedCalls);
}

TEST_F(FakeCalls, WritesTextValuesWithinTheReportedCount) {
  const std::string longText(400, 't');
  // The reported count limits the write. A count of 4 cuts abcdef to abc and a NUL; with fill, a
  // count of 5 pads ab to abxxx and a count of 3 gives abc with no NUL. With a count of zero or
  // below nothing is written. When the catalog gives no count, the text of 400 characters reports
  // 401, room for its NUL.
  const struct {
    std::string options;
    int count;
    std::string written;
  } cases[] = {
      {R"(value="abc")", 384, "abc\0"s},
      {R"(value=")" + longText + "\"", 401, longText + '\0'},
      {R"(value="abcdef" count=4)", 4, "abc\0"s},  // cut, and still terminated
      {R"(value="ab" fill=value count=5)", 5, "abxxx"},
      {R"(value="abcdef" fill=value count=3)", 3, "abc"},
      {R"(value="abc" count=2147483647)", INT_MAX, "abc\0"s},
      {R"(value="abc" count=0)", 0, ""},
      {R"(value="abc" count=-1 fill=value)", -1, ""},
  };
  for (const auto& c : cases) {
    // Each pass loads a catalog of its own with the one variable at index 0. The session of the
    // pass before is not finalized, since loading starts the session state over.
    load("cvar \"s\" MPI_CHAR \"\" " + c.options + "\n");
    MPI_T_cvar_handle handle;
    int count = -9;
    ASSERT_EQ(MPI_T_cvar_handle_alloc(0, nullptr, &handle, &count), MPI_SUCCESS);
    EXPECT_EQ(count, c.count) << c.options;
    // Must be larger than the longest expected write, 401 bytes, so that bytes remain behind it to
    // show an overrun. The row that reports INT_MAX relies on the fake writing only the short text
    // and its NUL.
    unsigned char buffer[512];
    std::memset(buffer, '#', sizeof buffer);
    ASSERT_EQ(MPI_T_cvar_read(handle, buffer), MPI_SUCCESS);
    expectWritten(buffer, sizeof buffer, c.written, c.options);
    EXPECT_EQ(MPI_T_cvar_handle_free(&handle), MPI_SUCCESS);
  }
}

TEST_F(FakeCalls, RefusesHandlesItDidNotGiveOrHasFreed) {
  load(R"(cvar "bound" MPI_INT "" binding=MPI_T_BIND_MPI_COMM value=4
cvar "odd" MPI_LONG_DOUBLE ""
)");
  MPI_T_cvar_handle handle = MPI_T_CVAR_HANDLE_NULL;
  int count = -9;
  // A variable bound to an MPI object needs a pointer to one. With null the allocation fails as an
  // invalid handle, a different code from that of a bad index or a missing count pointer.
  EXPECT_EQ(MPI_T_cvar_handle_alloc(0, nullptr, &handle, &count), MPI_T_ERR_INVALID_HANDLE);
  EXPECT_EQ(MPI_T_cvar_handle_alloc(2, nullptr, &handle, &count), MPI_T_ERR_INVALID_INDEX);
  EXPECT_EQ(MPI_T_cvar_handle_alloc(-1, nullptr, &handle, &count), MPI_T_ERR_INVALID_INDEX);
  EXPECT_EQ(MPI_T_cvar_handle_alloc(1, nullptr, &handle, nullptr), MPI_T_ERR_INVALID);
  // Four refused allocations must have left both outputs and the open count as they were.
  EXPECT_EQ(handle, MPI_T_CVAR_HANDLE_NULL);
  EXPECT_EQ(count, -9);
  EXPECT_EQ(fakeOpenHandles(), 0);

  int comm = 0;  // any object will do: the fake does not look at it
  MPI_T_cvar_handle bound, odd;
  ASSERT_EQ(MPI_T_cvar_handle_alloc(0, &comm, &bound, &count), MPI_SUCCESS);
  ASSERT_EQ(MPI_T_cvar_handle_alloc(1, nullptr, &odd, &count), MPI_SUCCESS);
  // A variable whose datatype has no readable values still gives a handle and a count of 1; only
  // the read further down is refused.
  EXPECT_EQ(count, 1);
  EXPECT_NE(bound, odd);
  EXPECT_EQ(fakeOpenHandles(), 2);
  int value = 0;
  EXPECT_EQ(MPI_T_cvar_read(bound, &value), MPI_SUCCESS);
  EXPECT_EQ(value, 4);
  EXPECT_EQ(MPI_T_cvar_read(bound, nullptr), MPI_T_ERR_INVALID);
  long double wide;
  EXPECT_EQ(MPI_T_cvar_read(odd, &wide), MPI_T_ERR_INVALID);  // no value of that datatype

  // The free resets `bound`, so a copy is kept to try a handle that was real once. The fake must
  // recognise it as freed by looking it up, without following it.
  const MPI_T_cvar_handle freed = bound;
  EXPECT_EQ(MPI_T_cvar_handle_free(&bound), MPI_SUCCESS);
  EXPECT_EQ(MPI_T_cvar_read(freed, &value), MPI_T_ERR_INVALID_HANDLE);
  EXPECT_EQ(MPI_T_cvar_handle_free(&bound), MPI_T_ERR_INVALID_HANDLE);
  EXPECT_EQ(MPI_T_cvar_read(MPI_T_CVAR_HANDLE_NULL, &value), MPI_T_ERR_INVALID_HANDLE);
  // A null pointer to a handle is an invalid argument, whereas a pointer to the null handle is an
  // invalid handle.
  EXPECT_EQ(MPI_T_cvar_handle_free(nullptr), MPI_T_ERR_INVALID);
  EXPECT_EQ(fakeOpenHandles(), 1);
  EXPECT_EQ(MPI_T_finalize(), MPI_SUCCESS);
  // Outside a session nothing is freed; a handle left open stays counted.
  EXPECT_EQ(MPI_T_cvar_handle_free(&odd), MPI_T_ERR_NOT_INITIALIZED);
  EXPECT_EQ(fakeOpenHandles(), 1);
  // Once a handle is freed or null its variable can no longer be named, so the record says
  // (invalid handle). The last free is refused for want of a session, but its handle is still open
  // and is therefore recorded with index 1.
  EXPECT_THAT(
      fakeCalls(),
      ElementsAre("MPI_T_init_thread", "MPI_T_cvar_handle_alloc 0", "MPI_T_cvar_handle_alloc 2",
                  "MPI_T_cvar_handle_alloc -1", "MPI_T_cvar_handle_alloc 1",
                  "MPI_T_cvar_handle_alloc 0", "MPI_T_cvar_handle_alloc 1", "MPI_T_cvar_read 0",
                  "MPI_T_cvar_read 0", "MPI_T_cvar_read 1", "MPI_T_cvar_handle_free 0",
                  "MPI_T_cvar_read (invalid handle)", "MPI_T_cvar_handle_free (invalid handle)",
                  "MPI_T_cvar_read (invalid handle)", "MPI_T_cvar_handle_free (invalid handle)",
                  "MPI_T_finalize", "MPI_T_cvar_handle_free 1"));
  // Loading a catalog drops the handle left open above, so leftovers of one test cannot disturb
  // the counts in the next.
  fakeLoadCatalog("");
  EXPECT_EQ(fakeOpenHandles(), 0);
}

TEST_F(FakeCalls, DescribesVariablesWithTheirEnumerations) {
  load(R"(enum "boolean" "false"=0 "true"=1
enum "level" "low"=-1 "high\n"=0x10 count=5 nameLen=99 itemLen=2 fill=items
cvar "plain" MPI_INT ""
cvar "b" MPI_C_BOOL "" enum=boolean verbosity=MPI_T_VERBOSITY_MPIDEV_DETAIL binding=MPI_T_BIND_MPI_WIN scope=MPI_T_SCOPE_READONLY
cvar "l" MPI_INT "" enum=level verbosity=1 binding=2 scope=3
)");
  const struct {
    int index, verbosity, binding, scope;
    bool enumerated;
  } variables[] = {
      {0, MPI_T_VERBOSITY_USER_BASIC, MPI_T_BIND_NO_OBJECT, MPI_T_SCOPE_ALL, false},
      {1, MPI_T_VERBOSITY_MPIDEV_DETAIL, MPI_T_BIND_MPI_WIN, MPI_T_SCOPE_READONLY, true},
      {2, 1, 2, 3, true},
  };
  // Filled at the position of each variable by the loop and used by the enumeration calls
  // afterwards. Entry 0 ends up as the null handle because that variable has no enumeration.
  MPI_T_enum enums[3];
  for (const auto& v : variables) {
    int verbosity = -9, binding = -9, scope = -9;
    MPI_T_enum& e = enums[v.index];
    e = reinterpret_cast<MPI_T_enum>(&e);  // anything but what the call must write
    ASSERT_EQ(MPI_T_cvar_get_info(v.index, nullptr, nullptr, &verbosity, nullptr, &e, nullptr,
                                  nullptr, &binding, &scope),
              MPI_SUCCESS);
    EXPECT_EQ(verbosity, v.verbosity) << v.index;
    EXPECT_EQ(binding, v.binding) << v.index;
    EXPECT_EQ(scope, v.scope) << v.index;
    EXPECT_EQ(e != MPI_T_ENUM_NULL, v.enumerated) << v.index;
  }
  // Two enumerations must be told apart by their handles, since the calls below have nothing else
  // to select them by.
  EXPECT_NE(enums[1], enums[2]);

  int items = -9;
  Texts t(16, 0);
  ASSERT_EQ(MPI_T_enum_get_info(enums[1], &items, t.name, &t.nameLen), MPI_SUCCESS);
  EXPECT_EQ(items, 2);
  EXPECT_EQ(std::string(t.name, 9), "boolean\0#"s);
  EXPECT_EQ(t.nameLen, 8);
  // A new object restores both the '#' marks and the size. With 4 bytes the name level becomes lev
  // and a NUL, and the length is the 99 that the catalog claims.
  t = Texts(4, 0);
  ASSERT_EQ(MPI_T_enum_get_info(enums[2], &items, t.name, &t.nameLen), MPI_SUCCESS);
  EXPECT_EQ(items, 5);
  EXPECT_EQ(std::string(t.name, 5), "lev\0#"s);
  EXPECT_EQ(t.nameLen, 99);

  // The first column picks from the handles obtained above. The last row shows three traits at
  // once: 0x10 is read as 16, the name high plus its newline takes five bytes and an x fills the
  // sixth with no NUL, and the length is the claimed 2 instead of 6.
  const struct {
    int enumIndex, item, nameSize;
    int value;
    std::string name;  // the first 8 bytes of the buffer afterwards
    int nameLen;
  } cases[] = {
      {1, 1, 16, 1, "true\0###"s, 5},
      {1, 0, 3, 0, "fa\0#####"s, 6},  // cut, reporting the whole length
      {2, 1, 6, 16, "high\nx##", 2},  // filled, no NUL, lying about the length
  };
  for (const auto& c : cases) {
    Texts item(c.nameSize, 0);
    int value = -9;
    ASSERT_EQ(MPI_T_enum_get_item(enums[c.enumIndex], c.item, &value, item.name, &item.nameLen),
              MPI_SUCCESS);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(std::string(item.name, 8), c.name);
    EXPECT_EQ(item.nameLen, c.nameLen);
  }
  int value = -9;
  // The reported count of 5 does not make items beyond the declared ones.
  EXPECT_EQ(MPI_T_enum_get_item(enums[2], 2, &value, nullptr, nullptr), MPI_T_ERR_INVALID_INDEX);
  EXPECT_EQ(MPI_T_enum_get_item(enums[1], -1, &value, nullptr, nullptr), MPI_T_ERR_INVALID_INDEX);
  EXPECT_EQ(MPI_T_enum_get_item(MPI_T_ENUM_NULL, 0, &value, nullptr, nullptr),
            MPI_T_ERR_INVALID_HANDLE);
  EXPECT_EQ(MPI_T_enum_get_info(MPI_T_ENUM_NULL, &items, nullptr, nullptr),
            MPI_T_ERR_INVALID_HANDLE);
  // None of the refused item calls above may have touched the output.
  EXPECT_EQ(value, -9);
  EXPECT_EQ(MPI_T_enum_get_item(enums[1], 0, nullptr, nullptr, nullptr), MPI_SUCCESS);
  fakeResetCalls();
  EXPECT_EQ(MPI_T_enum_get_info(enums[2], nullptr, nullptr, nullptr), MPI_SUCCESS);
  EXPECT_EQ(MPI_T_enum_get_item(enums[2], 7, nullptr, nullptr, nullptr), MPI_T_ERR_INVALID_INDEX);
  EXPECT_EQ(MPI_T_enum_get_item(MPI_T_ENUM_NULL, 1, nullptr, nullptr, nullptr),
            MPI_T_ERR_INVALID_HANDLE);
  // Enumerations are recorded by name, as a caller never sees an index for them, followed by the
  // item asked for. The item number is kept even when the handle or the item itself is refused.
  EXPECT_THAT(fakeCalls(), ElementsAre("MPI_T_enum_get_info level", "MPI_T_enum_get_item level 7",
                                       "MPI_T_enum_get_item (invalid handle) 1"));
}

TEST_F(FakeCalls, ReturnsSubcategoriesWithinTheGivenLength) {
  load(R"(category "top" "" subcategories=2,-1,1 npvars=6 cvars=0
category "lying" "" subcategories=0 nsubcategories=-4
category "leaf" ""
)");
  const struct {
    // The first category has a single variable, index 0, so `cvars=0` counts as one member and not
    // as none. It lists no performance variables but reports the 6 given by npvars, and the second
    // reports -4 for its one subcategory.
    int index, cvars, pvars, categories;
  } counts[] = {{0, 1, 6, 3}, {1, 0, 0, -4}, {2, 0, 0, 0}};
  for (const auto& c : counts) {
    int cvars = -9, pvars = -9, categories = -9;
    ASSERT_EQ(MPI_T_category_get_info(c.index, nullptr, nullptr, nullptr, nullptr, &cvars, &pvars,
                                      &categories),
              MPI_SUCCESS);
    EXPECT_EQ(cvars, c.cvars) << c.index;
    EXPECT_EQ(pvars, c.pvars) << c.index;
    EXPECT_EQ(categories, c.categories) << c.index;
  }
  // The same four lengths as for the control variables of a category. The list includes -1 and the
  // category's own neighbours in an unsorted order, which must come back unchanged.
  for (const int len : {0, 2, 3, 5}) {
    int indices[6] = {7, 7, 7, 7, 7, 7};
    ASSERT_EQ(MPI_T_category_get_categories(0, len, indices), MPI_SUCCESS);
    const int expected[6] = {2, -1, 1, 7, 7, 7};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(indices[i], i < len ? expected[i] : 7) << len << i;
  }
  int indices[2] = {7, 7};
  // A category with no subcategories succeeds and writes nothing, even with room for two.
  EXPECT_EQ(MPI_T_category_get_categories(2, 2, indices), MPI_SUCCESS);
  EXPECT_EQ(indices[0], 7);
  EXPECT_EQ(MPI_T_category_get_categories(3, 2, indices), MPI_T_ERR_INVALID_INDEX);
  EXPECT_EQ(MPI_T_category_get_categories(0, -1, indices), MPI_T_ERR_INVALID);
  // The null pointer is refused once the length says something should be written.
  EXPECT_EQ(MPI_T_category_get_categories(0, 1, nullptr), MPI_T_ERR_INVALID);
  EXPECT_EQ(fakeCalls().back(), "MPI_T_category_get_categories 0 1");
}

TEST_F(FakeCalls, InjectsFailuresIntoValuesEnumerationsAndSubcategories) {
  load(R"(enum "e" "a"=1 "b"=2
cvar "x" MPI_INT "" enum=e
cvar "y" MPI_INT ""
category "c" "" subcategories=0
category "d" ""
fail MPI_T_cvar_handle_alloc 1 81
fail MPI_T_cvar_read 0 82 after=1
fail MPI_T_cvar_handle_free * 83
fail MPI_T_enum_get_info * 84 after=1
fail MPI_T_enum_get_item 1 85
fail MPI_T_category_get_categories 1 86
)");
  MPI_T_cvar_handle handle = MPI_T_CVAR_HANDLE_NULL;
  int count = -9, value = -9;
  // The injected code replaces the whole effect of the call: no handle is given out and the count
  // is not written.
  EXPECT_EQ(MPI_T_cvar_handle_alloc(1, nullptr, &handle, &count), 81);
  EXPECT_EQ(handle, MPI_T_CVAR_HANDLE_NULL);
  EXPECT_EQ(count, -9);
  ASSERT_EQ(MPI_T_cvar_handle_alloc(0, nullptr, &handle, &count), MPI_SUCCESS);
  // The first read uses up `after=1`, so the second one fails although handle and buffer are the
  // same.
  EXPECT_EQ(MPI_T_cvar_read(handle, &value), MPI_SUCCESS);
  EXPECT_EQ(MPI_T_cvar_read(handle, &value), 82);
  // A failed free leaves the handle open, as the library would.
  EXPECT_EQ(MPI_T_cvar_handle_free(&handle), 83);
  EXPECT_NE(handle, MPI_T_CVAR_HANDLE_NULL);
  EXPECT_EQ(fakeOpenHandles(), 1);

  // An enumeration handle comes only from the description of a variable that uses it, so this call
  // has to succeed before the enumeration calls can be tried.
  MPI_T_enum e = MPI_T_ENUM_NULL;
  ASSERT_EQ(MPI_T_cvar_get_info(0, nullptr, nullptr, nullptr, nullptr, &e, nullptr, nullptr,
                                nullptr, nullptr),
            MPI_SUCCESS);
  int items = -9;
  EXPECT_EQ(MPI_T_enum_get_info(e, &items, nullptr, nullptr), MPI_SUCCESS);
  EXPECT_EQ(MPI_T_enum_get_info(e, &items, nullptr, nullptr), 84);
  EXPECT_EQ(MPI_T_enum_get_item(e, 0, &value, nullptr, nullptr), MPI_SUCCESS);
  EXPECT_EQ(MPI_T_enum_get_item(e, 1, &value, nullptr, nullptr), 85);
  // For MPI_T_enum_get_item the index in a fail line is the item, not the enumeration. Item 0 gave
  // the value 1, and the failed call for item 1 must not have replaced it with 2.
  EXPECT_EQ(value, 1);
  int indices[1];
  EXPECT_EQ(MPI_T_category_get_categories(0, 1, indices), MPI_SUCCESS);
  EXPECT_EQ(MPI_T_category_get_categories(1, 1, indices), 86);
}

TEST(ParseCatalog, ReadsPerformanceVariablesEventsAndSources) {
  const nevi_fake::FakeCatalog c = parseCatalog(R"(enum "states" "idle"=0 "busy"=1
pvar "queue" MPI_T_PVAR_CLASS_SIZE MPI_UNSIGNED "Queue length" binding=MPI_T_BIND_MPI_COMM readonly=1 continuous=1 atomic=1
pvar "odd" 999 0x4c00ffff "" verbosity=7 enum=states nameLen=-1 fill=desc
event "arrived" "A message" elements=MPI_INT:0,MPI_DOUBLE:-8,0x4c00ffff:16 nelements=9 info=yes
event "bare" ""
source "clock" "The clock" ordering=MPI_T_SOURCE_UNORDERED ticks=1000 max_ticks=-1 info=yes
source "plain" "" ordering=5
pvar_count 7
event_count -2
source_count 3
)",
                                                "test");
  ASSERT_EQ(c.performanceVariables.size(), 2u);
  const nevi_fake::FakePerformanceVariable& queue = c.performanceVariables[0];
  EXPECT_EQ(queue.varClass, MPI_T_PVAR_CLASS_SIZE);
  EXPECT_EQ(queue.datatype, MPI_UNSIGNED);
  EXPECT_EQ(queue.binding, MPI_T_BIND_MPI_COMM);
  // The three flags are 0 or 1 in this catalog, so a sum of 3 means all of them were read. The sum
  // of 0 for the other variable shows that they default to off.
  EXPECT_EQ(queue.readonly + queue.continuous + queue.atomic, 3);
  EXPECT_FALSE(queue.enumeration);
  const nevi_fake::FakePerformanceVariable& odd = c.performanceVariables[1];
  // The class can be given as a number that is no MPI class, so a catalog can hand a caller a
  // class it does not know.
  EXPECT_EQ(odd.varClass, 999);
  EXPECT_EQ(odd.verbosity, 7);
  EXPECT_EQ(odd.enumeration, 0u);
  EXPECT_EQ(odd.name.reportedLen, -1);
  EXPECT_TRUE(odd.description.fill);
  EXPECT_EQ(odd.readonly + odd.continuous + odd.atomic, 0);

  ASSERT_EQ(c.events.size(), 2u);
  const nevi_fake::FakeEvent& arrived = c.events[0];
  // Each element is a TYPE:DISPLACEMENT pair. The displacement may be negative and the type may be
  // a bare number, and the claimed nelements=9 does not alter the three pairs stored.
  ASSERT_EQ(arrived.elements.size(), 3u);
  EXPECT_EQ(arrived.elements[1].datatype, MPI_DOUBLE);
  EXPECT_EQ(arrived.elements[1].displacement, -8);
  EXPECT_EQ(arrived.elements[2].datatype, static_cast<MPI_Datatype>(0x4c00ffff));
  EXPECT_EQ(arrived.reportedElements, 9);
  EXPECT_TRUE(arrived.info);
  EXPECT_TRUE(c.events[1].elements.empty());
  EXPECT_FALSE(c.events[1].info);

  ASSERT_EQ(c.sources.size(), 2u);
  EXPECT_EQ(c.sources[0].ordering, MPI_T_SOURCE_UNORDERED);
  EXPECT_EQ(c.sources[0].ticksPerSecond, 1000);
  EXPECT_EQ(c.sources[0].maxTicks, -1);
  // An ordering can also be a number outside the MPI constants, kept as it stands.
  EXPECT_EQ(c.sources[1].ordering, 5);
  EXPECT_EQ(c.reportedPerformanceVariableCount, 7);
  EXPECT_EQ(c.reportedEventCount, -2);
  EXPECT_EQ(c.reportedSourceCount, 3);
}

TEST_F(FakeCalls, DescribesPerformanceVariables) {
  load(R"(enum "states" "idle"=0
pvar "queue" MPI_T_PVAR_CLASS_SIZE MPI_UNSIGNED "Queue length" binding=MPI_T_BIND_MPI_COMM readonly=1 atomic=1
pvar "ABCDEFGHIJ" MPI_T_PVAR_CLASS_STATE MPI_INT "" enum=states fill=name continuous=1
pvar_count 5
)");
  int count = -9;
  ASSERT_EQ(MPI_T_pvar_get_num(&count), MPI_SUCCESS);
  EXPECT_EQ(count, 5);
  const struct {
    int index, varClass, binding, readonly, continuous, atomic;
    MPI_Datatype datatype;
    bool enumerated;
    std::string name;
    int nameLen;
  } cases[] = {
      {0, MPI_T_PVAR_CLASS_SIZE, MPI_T_BIND_MPI_COMM, 1, 0, 1, MPI_UNSIGNED, false, "queue\0", 6},
      {1, MPI_T_PVAR_CLASS_STATE, MPI_T_BIND_NO_OBJECT, 0, 1, 0, MPI_INT, true, "ABCDEFGH", 11},
  };
  for (const auto& c : cases) {
    // The name gets eight bytes, enough for queue and its NUL but too few for the ten letters of
    // the second variable. With fill that one takes ABCDEFGH with no NUL and still reports 11, its
    // full length with the NUL.
    Texts texts(8, 16);
    int verbosity = -9, varClass = -9, binding = -9, readonly = -9, continuous = -9, atomic = -9;
    MPI_Datatype datatype = MPI_DATATYPE_NULL;
    MPI_T_enum enumtype = MPI_T_ENUM_NULL;
    ASSERT_EQ(MPI_T_pvar_get_info(c.index, texts.name, &texts.nameLen, &verbosity, &varClass,
                                  &datatype, &enumtype, texts.desc, &texts.descLen, &binding,
                                  &readonly, &continuous, &atomic),
              MPI_SUCCESS);
    EXPECT_EQ(std::string(texts.name, c.name.size()), c.name);
    EXPECT_EQ(texts.nameLen, c.nameLen);
    EXPECT_EQ(verbosity, MPI_T_VERBOSITY_USER_BASIC);
    EXPECT_EQ(varClass, c.varClass);
    EXPECT_EQ(datatype, c.datatype);
    EXPECT_EQ(enumtype != MPI_T_ENUM_NULL, c.enumerated);
    EXPECT_EQ(binding, c.binding);
    EXPECT_EQ(readonly, c.readonly);
    EXPECT_EQ(continuous, c.continuous);
    EXPECT_EQ(atomic, c.atomic);
  }
  // The reported count is 5, but only the two declared variables have valid indices.
  EXPECT_EQ(MPI_T_pvar_get_info(2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr),
            MPI_T_ERR_INVALID_INDEX);
  EXPECT_THAT(fakeCalls(),
              ElementsAre("MPI_T_init_thread", "MPI_T_pvar_get_num", "MPI_T_pvar_get_info 0",
                          "MPI_T_pvar_get_info 1", "MPI_T_pvar_get_info 2"));
}

TEST_F(FakeCalls, WritesEventElementsWithinTheGivenLength) {
  load(R"(event "arrived" "A message" elements=MPI_INT:0,MPI_DOUBLE:8,MPI_CHAR:4 info=yes
event "lying" "" elements=MPI_INT:0 nelements=-3
)");
  // The number of elements goes in as the room in both arrays and comes back as the number the
  // event has, so it is 3 on each pass even when fewer were written. A caller can ask with 0 first
  // and then allocate.
  for (const int len : {0, 2, 3, 5}) {
    // MPI_BYTE and -1 occur nowhere in the catalog, so a slot that still holds them was not
    // written.
    MPI_Datatype types[5] = {MPI_BYTE, MPI_BYTE, MPI_BYTE, MPI_BYTE, MPI_BYTE};
    MPI_Aint displacements[5] = {-1, -1, -1, -1, -1};
    int elements = len;
    MPI_Info info = MPI_INFO_NULL;
    ASSERT_EQ(MPI_T_event_get_info(0, nullptr, nullptr, nullptr, types, displacements, &elements,
                                   nullptr, &info, nullptr, nullptr, nullptr),
              MPI_SUCCESS);
    EXPECT_EQ(elements, 3);
    const MPI_Datatype expectedTypes[5] = {MPI_INT, MPI_DOUBLE, MPI_CHAR, MPI_BYTE, MPI_BYTE};
    const MPI_Aint expectedDisplacements[5] = {0, 8, 4, -1, -1};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(types[i], i < len ? expectedTypes[i] : MPI_BYTE) << len << i;
      EXPECT_EQ(displacements[i], i < len ? expectedDisplacements[i] : -1) << len << i;
    }
    EXPECT_NE(info, MPI_INFO_NULL);
    // The info object belongs to the caller from the moment the call returns it. The free resets
    // the variable to MPI_INFO_NULL and lowers the open count, which must be 0 after the loop.
    EXPECT_EQ(MPI_Info_free(&info), MPI_SUCCESS);
    EXPECT_EQ(info, MPI_INFO_NULL);
  }
  EXPECT_EQ(fakeOpenInfos(), 0);
  // The second event declares no info, so the output must be the null object. Its arrays are null
  // although the room is 1, which is allowed, and the element count is the claimed -3.
  MPI_Info info = MPI_INFO_NULL;
  int elements = 1;
  ASSERT_EQ(MPI_T_event_get_info(1, nullptr, nullptr, nullptr, nullptr, nullptr, &elements, nullptr,
                                 &info, nullptr, nullptr, nullptr),
            MPI_SUCCESS);
  EXPECT_EQ(elements, -3);
  EXPECT_EQ(info, MPI_INFO_NULL);
  // Freeing an object it never gave, or one already freed, is refused.
  EXPECT_EQ(MPI_Info_free(&info), MPI_ERR_INFO);
  // A negative room is refused even though no array was given to write into.
  elements = -1;
  EXPECT_EQ(MPI_T_event_get_info(0, nullptr, nullptr, nullptr, nullptr, nullptr, &elements, nullptr,
                                 nullptr, nullptr, nullptr, nullptr),
            MPI_T_ERR_INVALID);
  EXPECT_EQ(MPI_T_event_get_info(2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr),
            MPI_T_ERR_INVALID_INDEX);
}

TEST_F(FakeCalls, DescribesSourcesAndCategoryMembersOfEveryKind) {
  load(
      R"(source "clock" "The clock" ordering=MPI_T_SOURCE_UNORDERED ticks=1000 max_ticks=-1 info=yes
category "c" "" pvars=2,-1,0 events=1,0 nevents=7
category "d" "" npvars=4
)");
  int count = -9;
  ASSERT_EQ(MPI_T_source_get_num(&count), MPI_SUCCESS);
  EXPECT_EQ(count, 1);
  // Six bytes are exactly clock and its NUL, so the name still ends properly and can be compared
  // as a C string.
  Texts texts(6, 16);
  MPI_T_source_order ordering = MPI_T_SOURCE_ORDERED;
  MPI_Count ticks = -9, maxTicks = -9;
  MPI_Info info = MPI_INFO_NULL;
  ASSERT_EQ(MPI_T_source_get_info(0, texts.name, &texts.nameLen, texts.desc, &texts.descLen,
                                  &ordering, &ticks, &maxTicks, &info),
            MPI_SUCCESS);
  EXPECT_STREQ(texts.name, "clock");
  EXPECT_STREQ(texts.desc, "The clock");
  EXPECT_EQ(ordering, MPI_T_SOURCE_UNORDERED);
  EXPECT_EQ(ticks, 1000);
  EXPECT_EQ(maxTicks, -1);
  // The info object is not freed in this test, so it counts as open. The count lets a caller's
  // leak be noticed.
  EXPECT_EQ(fakeOpenInfos(), 1);
  EXPECT_EQ(MPI_T_source_get_info(1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr),
            MPI_T_ERR_INVALID_INDEX);

  // The reported numbers can come from the list, as with the three pvars of the first category, or
  // from an option that overrides it, as with nevents=7 there and npvars=4 in the second. With
  // neither, the number is 0.
  const struct { int index, pvars, events; } counts[] = {{0, 3, 7}, {1, 4, 0}};
  for (const auto& c : counts) {
    int pvars = -9, events = -9;
    ASSERT_EQ(MPI_T_category_get_info(c.index, nullptr, nullptr, nullptr, nullptr, nullptr, &pvars,
                                      nullptr),
              MPI_SUCCESS);
    ASSERT_EQ(MPI_T_category_get_num_events(c.index, &events), MPI_SUCCESS);
    EXPECT_EQ(pvars, c.pvars);
    EXPECT_EQ(events, c.events);
  }
  // The array is used twice. The first call writes two of three members because of the length 2;
  // the second overwrites those two and stops, since there are only two events for the length of
  // 4.
  int indices[4] = {9, 9, 9, 9};
  ASSERT_EQ(MPI_T_category_get_pvars(0, 2, indices), MPI_SUCCESS);
  EXPECT_THAT(indices, ElementsAre(2, -1, 9, 9));
  ASSERT_EQ(MPI_T_category_get_events(0, 4, indices), MPI_SUCCESS);
  EXPECT_THAT(indices, ElementsAre(1, 0, 9, 9));
  EXPECT_EQ(MPI_T_category_get_events(0, -1, indices), MPI_T_ERR_INVALID);
  EXPECT_EQ(MPI_T_category_get_num_events(2, &count), MPI_T_ERR_INVALID_INDEX);
  EXPECT_EQ(fakeCalls().back(), "MPI_T_category_get_num_events 2");
}

// The catalog gives a different code to each fail line, so a code returned by the wrong call
// cannot pass. Most entries have a second object at index 1 that fails while index 0 succeeds; the
// calls without an index fail from their second time on.
TEST_F(FakeCalls, InjectsFailuresIntoEveryCallOfPerformanceVariablesAndEvents) {
  load(R"(pvar "p" 1 MPI_INT ""
pvar "q" 1 MPI_INT ""
event "e" "" info=yes
event "f" ""
source "s" ""
source "t" ""
category "c" "" pvars=0 events=0
category "d" "" pvars=1 events=1
fail MPI_T_pvar_get_num * 71 after=1
fail MPI_T_pvar_get_info 1 72
fail MPI_T_event_get_num * 73 after=1
fail MPI_T_event_get_info 1 74
fail MPI_T_source_get_num * 75 after=1
fail MPI_T_source_get_info 1 76
fail MPI_T_category_get_pvars 1 77
fail MPI_T_category_get_num_events 1 78
fail MPI_T_category_get_events 1 79
fail MPI_Info_free * 80 after=1
)");
  int count = 0;
  // The three counting calls have the same signature and can share a loop. In each pass the first
  // call uses up `after=1` and the second must return the code of its own line: 71, 73 or 75.
  int (*const counters[])(int*) = {MPI_T_pvar_get_num, MPI_T_event_get_num, MPI_T_source_get_num};
  for (const auto counter : counters) {
    EXPECT_EQ(counter(&count), MPI_SUCCESS);
    EXPECT_EQ(counter(&count), counter == MPI_T_pvar_get_num    ? 71
                               : counter == MPI_T_event_get_num ? 73
                                                                : 75);
  }
  const auto pvar = [](int index) {
    return MPI_T_pvar_get_info(index, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr);
  };
  EXPECT_EQ(pvar(0), MPI_SUCCESS);
  EXPECT_EQ(pvar(1), 72);
  MPI_Info info = MPI_INFO_NULL;
  // Only the event at index 0 was declared with info=yes, so both info objects used in this test
  // have to come from it.
  EXPECT_EQ(MPI_T_event_get_info(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 &info, nullptr, nullptr, nullptr),
            MPI_SUCCESS);
  EXPECT_EQ(MPI_T_event_get_info(1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr),
            74);
  EXPECT_EQ(MPI_T_source_get_info(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr),
            MPI_SUCCESS);
  EXPECT_EQ(MPI_T_source_get_info(1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr),
            76);
  int indices[1];
  EXPECT_EQ(MPI_T_category_get_pvars(0, 1, indices), MPI_SUCCESS);
  EXPECT_EQ(MPI_T_category_get_pvars(1, 1, indices), 77);
  EXPECT_EQ(MPI_T_category_get_num_events(0, &count), MPI_SUCCESS);
  EXPECT_EQ(MPI_T_category_get_num_events(1, &count), 78);
  EXPECT_EQ(MPI_T_category_get_events(0, 1, indices), MPI_SUCCESS);
  EXPECT_EQ(MPI_T_category_get_events(1, 1, indices), 79);
  // Two objects are needed because the first free is the one that `after=1` lets through; the
  // failure can only be seen on the second.
  MPI_Info second = MPI_INFO_NULL;
  ASSERT_EQ(MPI_T_event_get_info(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 &second, nullptr, nullptr, nullptr),
            MPI_SUCCESS);
  EXPECT_EQ(MPI_Info_free(&info), MPI_SUCCESS);
  // A failed free leaves the object given out.
  EXPECT_EQ(MPI_Info_free(&second), 80);
  EXPECT_NE(second, MPI_INFO_NULL);
  EXPECT_EQ(fakeOpenInfos(), 1);
}

TEST(FakeMpi, AFailedOpeningFailsTheCallsAfterIt) {
  // This opening fails through a fail line, and then no session exists: the next call is refused.
  // An opening refused because of an unreadable setting is different, as the session still answers
  // after that.
  fakeLoadCatalog("fail MPI_T_init_thread * 61\n");
  int count = 0;
  EXPECT_EQ(MPI_T_init_thread(MPI_THREAD_SINGLE, nullptr), 61);
  EXPECT_EQ(MPI_T_cvar_get_num(&count), MPI_T_ERR_NOT_INITIALIZED);
}

// The value a variable holds once the library has read `setting` for it, as
// its datatype lays it out; nullopt where the library refuses the setting.
TEST(FakeMpi, ReadsSettingsAsTheLibraryWould) {
  // No catalog is loaded here. The variable is parsed from one line and passed straight to
  // readSetting, so the environment has no part in these cases.
  const auto variable = [](const std::string& line) {
    return parseCatalog(line, "test").variables.at(0);
  };
  // An empty setting reads as 0 for an int but is refused for a bool. With words the value is the
  // position in the list, so nb in auto,binomial,nb is 2; the match is case-sensitive, and a
  // number such as 1 is refused because it is not one of the words.
  const struct {
    std::string line, setting;
    std::optional<std::string> held;
  } cases[] = {
      {R"(cvar "A" MPI_INT "")", "42", bytesOf(42)},
      {R"(cvar "A" MPI_INT "")", "-7", bytesOf(-7)},
      {R"(cvar "A" MPI_INT "")", "2k", std::nullopt},
      {R"(cvar "A" MPI_INT "")", "", bytesOf(0)},
      {R"(cvar "A" MPI_C_BOOL "")", "", std::nullopt},
      {R"(cvar "A" MPI_UNSIGNED "")", "-1", std::nullopt},
      {R"(cvar "A" MPI_C_BOOL "")", "yes", "\x01"s},
      {R"(cvar "A" MPI_C_BOOL "")", "off", "\x00"s},
      {R"(cvar "A" MPI_C_BOOL "")", "banana", std::nullopt},
      {R"(cvar "A" MPI_INT "" words="auto,binomial,nb")", "nb", bytesOf(2)},
      {R"(cvar "A" MPI_INT "" words="auto,binomial,nb")", "Binomial", std::nullopt},
      {R"(cvar "A" MPI_INT "" words="auto,binomial,nb")", "1", std::nullopt},
      {R"(cvar "A" MPI_CHAR "")", "any text", "any text"s},
      {R"(cvar "A" MPI_DOUBLE "")", "0.5", bytesOf(0.5)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nevi_fake::readSetting(variable(c.line), c.setting), c.held)
        << c.line << " " << c.setting;
  }
}

// The library reads its environment at the opening: the first name set
// wins, a parameter file fills in what the environment left, and a setting
// it cannot read refuses the opening while the session still answers, with
// or without the variables after the refused one.
TEST(FakeMpi, ReadsItsEnvironmentAndFilesAtTheOpening) {
  const std::string path = ::testing::TempDir() + "fake_params.conf";
  {
    // The block closes the stream before the library opens the file, so the lines are sure to have
    // reached it. The spaces around FILED and 9 must be dropped when it is read, and the line for
    // FIRST is there to lose against the environment.
    std::ofstream file(path);
    file << "# comment\n  FILED = 9 \nFIRST = 5\n";
  }
  setenv("NEVI_FAKE_TEST_OTHER", "3", 1);
  setenv("NEVI_FAKE_TEST_BAD", "x", 1);
  // FILES holds the path of the file just written, and param_files says that it is this variable
  // which lists the parameter files. BAD has both a value in the catalog and an environment
  // setting that no int can be read from.
  const std::string variables = R"(cvar "FILES" MPI_CHAR "" value=")" + path + R"("
param_files "FILES"
error_string 15 "cannot read NEVI_FAKE_TEST_BAD"
cvar "FIRST" MPI_INT "" env="NEVI_FAKE_TEST_UNSET" env="NEVI_FAKE_TEST_OTHER"
cvar "FILED" MPI_INT ""
cvar "BAD" MPI_INT "" env="NEVI_FAKE_TEST_BAD" value=4
cvar "AFTER" MPI_INT ""
)";
  // By default the opening returns MPI_ERR_OTHER and the library stops declaring at the refused
  // variable, which still counts: FILES, FIRST, FILED and BAD make 4. With `refusal 72 go` the
  // code changes and AFTER is declared too, which makes 5.
  const struct {
    std::string refusal;
    int rc, declared;
  } cases[] = {{"", MPI_ERR_OTHER, 4}, {"refusal 72 go\n", 72, 5}};
  for (const auto& c : cases) {
    fakeLoadCatalog(c.refusal + variables);
    EXPECT_EQ(MPI_T_init_thread(MPI_THREAD_SINGLE, nullptr), c.rc);
    int count = 0;
    EXPECT_EQ(MPI_T_cvar_get_num(&count), MPI_SUCCESS);
    EXPECT_EQ(count, c.declared);
    // FIRST is 3, from the second of its environment names since the first is not set, and not the
    // 5 of the file. FILED is 9 from the file alone. BAD keeps the 4 of the catalog because its
    // setting could not be read.
    const struct {
      int index, value;
    } held[] = {{1, 3}, {2, 9}, {3, 4}};
    for (const auto& h : held) {
      MPI_T_cvar_handle handle = MPI_T_CVAR_HANDLE_NULL;
      int elements = 0;
      int value = -1;
      ASSERT_EQ(MPI_T_cvar_handle_alloc(h.index, nullptr, &handle, &elements), MPI_SUCCESS);
      EXPECT_EQ(MPI_T_cvar_read(handle, &value), MPI_SUCCESS);
      EXPECT_EQ(value, h.value) << h.index;
      MPI_T_cvar_handle_free(&handle);
    }
    char text[MPI_MAX_ERROR_STRING] = "";
    int length = 0;
    EXPECT_EQ(MPI_Error_string(15, text, &length), MPI_SUCCESS);
    EXPECT_STREQ(text, "cannot read NEVI_FAKE_TEST_BAD");
    // Only codes with an error_string line in the catalog have a text; 16 has none and is refused
    // as a bad argument.
    EXPECT_EQ(MPI_Error_string(16, text, &length), MPI_ERR_ARG);
    // An opening that fails is recorded with its return code, so the entry differs from the bare
    // name a successful one leaves.
    EXPECT_EQ(fakeCalls().front(), "MPI_T_init_thread failed " + std::to_string(c.rc));
    // The refused opening counts as a session, so a caller still has one to finalize. The count is
    // 1 on the second pass as well because the load in between cleared the first.
    EXPECT_EQ(fakeOpenSessions(), 1);
  }
  unsetenv("NEVI_FAKE_TEST_OTHER");
  unsetenv("NEVI_FAKE_TEST_BAD");
}

TEST(FakeMpi, NamesDatatypesOnlyWhileInitialised) {
  // Naming a datatype needs MPI to be initialised but no tool session, and none is opened here. A
  // typename line gives a name to an unknown handle and replaces the name of a predefined one.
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
    // The junk is there for the handle without a name: the call must succeed and write an empty
    // string over it, with length 0.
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
  // The record uses the predefined name or the hexadecimal handle, not the name the catalog gave:
  // the renamed type still appears as MPI_FLOAT.
  EXPECT_THAT(fakeCalls(),
              ElementsAre("MPI_Type_get_name 0x4c00ffff", "MPI_Type_get_name MPI_FLOAT",
                          "MPI_Type_get_name MPI_C_BOOL", "MPI_Type_get_name MPI_INT64_T",
                          "MPI_Type_get_name 0x4c00fffe", "MPI_Initialized", "MPI_Finalized"));
}

TEST(FakeMpi, TellsItsVersionsOutsideASession) {
  // One character below the MPI limit is the longest text that still leaves room for the NUL.
  const std::string longest(MPI_MAX_LIBRARY_VERSION_STRING - 1, 'v');
  // The result length leaves out the NUL: the default text has 27 characters and a newline, so 28,
  // and the second text has 18 with its newline and tab. The third row shows that `len=` replaces
  // this number while the text stays empty.
  const struct {
    std::string catalog, text;
    int resultlen, version, subversion;
  } cases[] = {
      {"", "Fake MPI tool interface 1.0\n", 28, 3, 1},
      {"library_version \"A 1.0\\n\\tbuilt today\"\nmpi_version 4 0\n", "A 1.0\n\tbuilt today", 18,
       4, 0},
      {"library_version \"\" len=1\n", "", 1, 3, 1},  // counting the NUL, as Open MPI does
      {"library_version \"" + longest + "\"\n", longest, MPI_MAX_LIBRARY_VERSION_STRING - 1, 3, 1},
  };
  for (const auto& c : cases) {
    fakeLoadCatalog(c.catalog);
    // One byte more than MPI lets the call use. For the longest text the NUL lands on the last
    // permitted byte, and the extra one must still be '#' afterwards.
    char text[MPI_MAX_LIBRARY_VERSION_STRING + 1];
    std::memset(text, '#', sizeof text);
    int resultlen = -9, version = -9, subversion = -9;
    EXPECT_EQ(MPI_Get_library_version(text, &resultlen), MPI_SUCCESS);
    EXPECT_EQ(std::string(text, c.text.size() + 1), c.text + '\0') << c.catalog;
    EXPECT_EQ(text[MPI_MAX_LIBRARY_VERSION_STRING], '#');
    EXPECT_EQ(resultlen, c.resultlen);
    EXPECT_EQ(MPI_Get_version(&version, &subversion), MPI_SUCCESS);
    EXPECT_EQ(version, c.version);
    EXPECT_EQ(subversion, c.subversion);
    EXPECT_THAT(fakeCalls(), ElementsAre("MPI_Get_library_version", "MPI_Get_version"));
  }
  // Injected failures apply to these calls too, although no session is open.
  fakeLoadCatalog("fail MPI_Get_library_version * 90\nfail MPI_Get_version * 91 after=1\n");
  char text[MPI_MAX_LIBRARY_VERSION_STRING];
  int resultlen = -9, version = -9, subversion = -9;
  EXPECT_EQ(MPI_Get_library_version(text, &resultlen), 90);
  EXPECT_EQ(resultlen, -9);
  EXPECT_EQ(MPI_Get_version(&version, &subversion), MPI_SUCCESS);
  EXPECT_EQ(MPI_Get_version(&version, &subversion), 91);
}

TEST(FakeMpiDeathTest, EndsTheProcessLikeTheLibraries) {
  char name[MPI_MAX_OBJECT_NAME];
  int length;
  // EXPECT_DEATH runs the block in a child process and matches the text against what it writes on
  // standard error. The catalog loaded inside the block therefore does not reach the other cases,
  // and each block has to load its own.
  EXPECT_DEATH(
      {
        fakeLoadCatalog("");
        MPI_Type_get_name(MPI_INT, name, &length);
      },
      "fake MPI: MPI_Type_get_name called before MPI_Init");
  // Both flags are set, and the message has to be the one about finalization, not the one about a
  // missing start.
  EXPECT_DEATH(
      {
        fakeLoadCatalog("initialized yes\nfinalized yes\n");
        MPI_Type_get_name(MPI_INT, name, &length);
      },
      "called after MPI_Finalize");
  // Unlike parseCatalog, which throws, loading a malformed text ends the process with the message.
  // The source name is (loaded text), with its parentheses escaped because the expected message is
  // a regular expression, and the line is 2 because the first variable is well formed.
  EXPECT_DEATH(fakeLoadCatalog("cvar \"a\" MPI_INT \"\"\ncvar \"b\"\n"),
               "malformed catalog \\(loaded text\\):2: expected: cvar");
}

}  // namespace
