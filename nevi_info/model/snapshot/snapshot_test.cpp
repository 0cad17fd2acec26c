/*
 * Checks the snapshot reader from both sides: documents it must refuse, with the exact line,
 * column and message, and one full document whose fields must come back as texts. Both tests build
 * their input on the shared HEAD, hand it to readSnapshot with an explicit size and then inspect
 * the SnapshotError or the Snapshot it filled. The expected columns count bytes of HEAD's second
 * line, so changing HEAD moves most of them.
 */
#include "nevi_info/model/snapshot/snapshot.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const HEAD = R"({"library": {"version": "Fake MPI 1.0", "mpi_version": "3.1"},
"operation": "snapshot", )";

// One refused document and where reading must stop. The document is a std::string because one case
// holds a zero byte and others are 100000 bytes long; line and column count from 1.
struct Refused {
  std::string document;
  std::size_t line;
  std::size_t column;
  const char* message;
};

// Each document that is no snapshot is refused at the place where it stops
// being one, with what was expected there.
TEST(SnapshotReader, RefusesWhatIsNoSnapshotWithItsPlace) {
  // A std::string, so that the literals below can be joined to it with +.
  const std::string head = HEAD;
  const Refused cases[] = {
      {"", 1, 1, "expected a JSON document, found none"},
      {"[]", 1, 1, "expected an object holding a snapshot"},
      {"{\"library\": {\"version\": \"x\" \"mpi_version\": \"3.1\"}}", 1, 29,
       "expected ',' or '}' after a member"},
      {head + "\"variables\": 5}", 2, 39, "expected an array or null"},
      {head + "\"variables\": [5]}", 2, 40, "expected an object for each control variable"},
      {head + "\"variables\": [{\"name\": 5}]}", 2, 49, "expected a text as the name"},
      {head + "\"variables\": [{\"value_text\": \"1\"}]}", 2, 58,
       "expected a name for each control variable"},
      {head + "\"variables\": [{\"name\": \"A\"},\n{\"name\": \"A\"}]}", 3, 1,
       "expected each control variable once, found A again"},
      {head + "\"variables\": [{\"name\": \"" + std::string(100000, 'n') + "\"}]}", 2, 49,
       "expected a name of at most 4096 bytes"},
      {head + "\"variables\": [{\"name\": \"A\", \"enumeration\": " + std::string(100000, '['), 2,
       98, "expected at most 32 levels of nesting"},
      {head + "\"variables\": []", 2, 41, "expected ',' or '}' after a member"},
      {R"({"library": {}, "operation": "lookup", "variables": []})", 1, 30,
       "expected a snapshot (nevi_info -snapshot), not the document of another operation"},
      {R"({"library": {}, "operation": "ranks", "variables": []})", 1, 30,
       "expected a snapshot, not the report of -ranks, which holds no values (a job's snapshot "
       "is -ranks -snapshot)"},
      {R"({"library": {"version": "x"}})", 1, 30,
       "expected a \"variables\" member listing the control variables"},
      {std::string("{\"library\"\0:", 12), 1, 11, "expected ':' after a member's name"},
      // A member of the wrong type is refused where it stands, never read
      // as the text its values would lay out.
      {head + "\"variables\": [{\"name\": \"A\",\n \"value\": {\"x\": 1}}]}", 3, 11,
       "expected a number, a text, true, false, null or an array of them as the value"},
      {head + "\"variables\": [{\"name\": \"A\", \"value\": [1, [2]]}]}", 2, 67,
       "expected a number, a text, true, false or null for each element of the value"},
      {head + "\"variables\": [{\"name\": \"A\", \"datatype\": [\"MPI_INT\"]}]}", 2, 66,
       "expected a text, a number, true, false or null as the datatype"},
      {head + "\"categories\": [{\"name\": \"C\", \"description\": {\"x\": 1}}]}", 2, 70,
       "expected a text, a number, true, false or null as the description"},
  };
  for (const Refused& refused : cases) {
    // Both are made anew for each case, since readSnapshot expects an empty snapshot and a refused
    // document may leave one partly filled.
    Snapshot snapshot;
    SnapshotError error;
    // Only the first 120 bytes are printed on a failure, as some documents are 100000 bytes long.
    EXPECT_FALSE(readSnapshot(refused.document.data(), refused.document.size(), &snapshot, &error))
        << refused.document.substr(0, 120);
    EXPECT_EQ(error.line, refused.line) << refused.document.substr(0, 120);
    EXPECT_EQ(error.column, refused.column) << refused.document.substr(0, 120);
    EXPECT_STREQ(error.message, refused.message) << refused.document.substr(0, 120);
  }
}

// Every field is kept as text: numbers as written, nested values laid out,
// a value that could not be read by its reason, the own name over the
// shown one.
TEST(SnapshotReader, KeepsEachFieldAsText) {
  // The entry mixes the special cases: a null value_text followed by a value_error, two names, a
  // nested enumeration and an unknown member "future" that must be read over without an error.
  const std::string document = std::string(HEAD) + R"("host": "node01", "time": null,
"variables": [{"name": "SHOWN", "own_name": "OWN", "value": 1.50, "value_text": null,
  "value_error": "bound to an MPI object", "default": "3", "datatype": "MPI_INT",
  "enumeration": {"name": "algo", "items": [{"name": "auto", "value": 0}, {"name": "ring", "value": 1}]},
  "categories": ["A", "B"], "future": {"deep": [1, [2]]}}],
"unstable": ["OWN"], "changed": [{"name": "OWN", "value": "2", "default": "3", "source": "OWN=2"}]})";
  Snapshot snapshot;
  SnapshotError error;
  ASSERT_TRUE(readSnapshot(document.data(), document.size(), &snapshot, &error)) << error.message;
  ASSERT_EQ(snapshot.objects[CONTROL_VARIABLES].size(), 1u);
  const SnapshotObject& object = snapshot.objects[CONTROL_VARIABLES][0];
  EXPECT_STREQ(snapshot.texts.at(object.name), "OWN");
  // The null value_text gives way to the reason in brackets, and the raw 1.50 of "value" is not
  // what is kept.
  EXPECT_STREQ(snapshot.text(object.fields[VALUE_FIELD]), "(bound to an MPI object)");
  EXPECT_STREQ(snapshot.text(object.fields[1]), "3");
  // Position 6 is the enumeration. An object's values are joined by "=", an array's elements by ",
  // ", and only an inner array gets brackets, which is why the categories below read "A, B"
  // without them.
  EXPECT_STREQ(snapshot.text(object.fields[6]), "algo=[auto=0, ring=1]");
  EXPECT_STREQ(snapshot.text(object.fields[CATEGORIES_FIELD]), "A, B");
  // Position 3, the scope, is not in the document and stays ABSENT, unlike the null "time" below,
  // which becomes NULL_TEXT.
  EXPECT_EQ(object.fields[3], ABSENT);
  EXPECT_STREQ(snapshot.text(snapshot.host), "node01");
  EXPECT_EQ(snapshot.time, NULL_TEXT);
  EXPECT_TRUE(isUnstable(snapshot, "OWN"));
  // An assertion that ends the test, because the next line dereferences the result.
  ASSERT_NE(findSetting(snapshot, "OWN"), nullptr);
  EXPECT_STREQ(snapshot.text(findSetting(snapshot, "OWN")->source), "OWN=2");
  EXPECT_FALSE(snapshot.listed[CATEGORIES]);
  EXPECT_TRUE(snapshot.hasField[CONTROL_VARIABLES][VALUE_FIELD]);
  EXPECT_FALSE(snapshot.hasField[CONTROL_VARIABLES][3]);
}

}  // namespace
