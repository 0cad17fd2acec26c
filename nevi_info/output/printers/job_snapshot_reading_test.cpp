// A job snapshot read back: each group as a snapshot of its hosts with the
// values and settings its processes read, and a document that is no job
// snapshot refused at its place.
#include "nevi_info/model/snapshot/job.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "bench/synthetic_job.h"
#include "nevi_info/output/printers/job_snapshot.h"

namespace {

// Merges a synthetic job of the given shape and returns its snapshot as text. The fixed time keeps
// the clock out of the document, so the tests can compare it exactly.
std::string writtenJob(const synthetic::Shape& shape) {
  synthetic::MergedJob job;
  EXPECT_TRUE(synthetic::mergeJobOfShape(shape, &job));
  JobSnapshotPlace place;
  place.mpiVersion = "4.0";
  place.time = "2027-01-03T06:52:00Z";
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  EXPECT_TRUE(writeJobSnapshot(stream, job.view(), place));
  // The text and its size are certain only once the memory stream is closed, and the buffer is
  // then the caller's to free; hence close, copy, free.
  std::fclose(stream);
  std::string document(text, size);
  std::free(text);
  return document;
}

// Null for a variable the snapshot lacks, which EXPECT_STREQ reports as a mismatch instead of
// crashing.
const char* valueOf(const Snapshot& snapshot, const char* name) {
  const SnapshotObject* object = findObject(snapshot, CONTROL_VARIABLES, name);
  return object != nullptr ? snapshot.text(object->fields[VALUE_FIELD]) : nullptr;
}

// Writes a job of 100 processes on 50 hosts with 20 variables and reads it back. With two
// processes a host, hosts 0 to 44 hold ranks 0-89, hosts 45 to 48 ranks 90-97 and host 49 ranks
// 98-99, which gives the three groups expected below.
TEST(JobSnapshotReader, ReadsWhatTheWriterWroteOneSnapshotForEachGroup) {
  const std::string document = writtenJob({100, 50, 20});
  ASSERT_TRUE(isJobSnapshot(document.data(), document.size()));
  SnapshotList list;
  SnapshotError error;
  ASSERT_TRUE(readSnapshots(document.data(), document.size(), &list, &error)) << error.message;
  // The loop indexes three entries, so a wrong count has to end the test here.
  ASSERT_EQ(list.size(), 3u);
  const struct {
    const char* ranks;
    const char* hosts;
    const char* variable10;
    const char* variable11;
    std::size_t settings;
  } expected[] = {{"0-89", "node[0000-0044]", "3", "4", 1},
                  {"90-97", "node[0045-0048]", "changed", "4", 2},
                  {"98-99", "node0049", "3", "local", 1}};
  for (std::size_t g = 0; g < 3; ++g) {
    const Snapshot& group = list[g];
    EXPECT_STREQ(list.label(g), expected[g].ranks);
    EXPECT_STREQ(group.text(group.host), expected[g].hosts);
    EXPECT_STREQ(group.text(group.library), "Fake MPI 1.0");
    EXPECT_STREQ(group.text(group.mpiVersion), "4.0");
    EXPECT_STREQ(group.text(group.time), "2027-01-03T06:52:00Z");
    EXPECT_EQ(group.objects[CONTROL_VARIABLES].size(), 20u);
    EXPECT_STREQ(valueOf(group, "variable_00010"), expected[g].variable10);
    EXPECT_STREQ(valueOf(group, "variable_00011"), expected[g].variable11);
    EXPECT_EQ(group.settings.size(), expected[g].settings);
    EXPECT_TRUE(group.listed[CONTROL_VARIABLES]);
    // The document's categories array is empty and a group has none of its own; the group must
    // read as not listing them, unlike one that lists none.
    EXPECT_FALSE(group.listed[CATEGORIES]);
    EXPECT_FALSE(group.hasField[CONTROL_VARIABLES][1]);
    EXPECT_TRUE(group.jobGroup);
  }
  // A snapshot of one process is no job's and reads as itself.
  const std::string single = R"({"library": {"version": "x"}, "operation": "snapshot",
                                 "variables": [{"name": "A", "value_text": "1"}]})";
  // readSnapshots takes both kinds of document, and jobGroup tells afterwards which kind a
  // snapshot came from.
  EXPECT_FALSE(isJobSnapshot(single.data(), single.size()));
  SnapshotList one;
  ASSERT_TRUE(readSnapshots(single.data(), single.size(), &one, &error)) << error.message;
  EXPECT_EQ(one.size(), 1u);
  EXPECT_FALSE(one[0].jobGroup);
}

TEST(JobSnapshotReader, RefusesWhatIsNoJobSnapshotWithItsPlace) {
  // These 49 characters put the first one a case appends in column 50; with the 31 of `group`
  // after them, the rest begins in column 81.
  const std::string head = R"({"operation": "job_snapshot", "job": {"groups": [)";
  const std::string group = R"({"ranks": "0", "library": "x", )";
  const struct {
    std::string document;
    // Columns count from 1. A value of the wrong type is reported where it begins, a missing
    // member of a group or variable at the closing brace of its object (82, 107), a repeated
    // variable at the opening brace of the second one (124), and a missing job just past the end
    // of the 29 characters (30).
    std::size_t column;
    const char* message;
  } cases[] = {
      {R"({"operation": "job_snapshot", "job": {"groups": 5}})", 49, "expected an array of groups"},
      {head + "[]]}}", 50, "expected an object for each group"},
      {head + R"({"ranks": 0}]}})", 60, "expected a text as the group's ranks"},
      {head + R"({"library": "x", "variables": []}]}})", 82, "expected the ranks of each group"},
      {head + group + R"("variables": [{"name": "A"}]}]}})", 107,
       "expected a value for each variable"},
      {head + group + R"("variables": [{"name": "A", "value": 1}]}]}})", 118,
       "expected a text as the value"},
      {head + group + R"("variables": [{"name": "A", "value": "1", "unstable": 1}]}]}})", 135,
       "expected true or false"},
      {head + group +
           R"("variables": [{"name": "A", "value": "1"}, {"name": "A", "value": "2"}]}]}})",
       124, "expected each control variable of a group once, found A again"},
      {head + group + R"("settings": {}}]}})", 93, "expected an array"},
      {R"({"operation": "job_snapshot"})", 30,
       "expected a \"job\" member listing the groups of processes"},
  };
  for (const auto& refused : cases) {
    SnapshotList list;
    SnapshotError error;
    EXPECT_FALSE(readSnapshots(refused.document.data(), refused.document.size(), &list, &error))
        << refused.document;
    // Every case is a single line, so the column alone tells the place.
    EXPECT_EQ(error.line, 1u) << refused.document;
    EXPECT_EQ(error.column, refused.column) << refused.document;
    EXPECT_STREQ(error.message, refused.message) << refused.document;
  }
}

}  // namespace
