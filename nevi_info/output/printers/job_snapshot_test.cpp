// The job snapshot's document: one group costs the same whatever its
// number of processes, groups come in the order of their lowest rank with
// their ranks and hosts, and every document is valid against the schema.
#include "nevi_info/output/printers/job_snapshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "bench/synthetic_job.h"
#include "tests/support/json_schema.h"

namespace {

std::string documentOf(const JobReadings& job, const JobSnapshotPlace& place) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  EXPECT_TRUE(writeJobSnapshot(stream, job, place));
  std::fclose(stream);
  std::string document(text, size);
  std::free(text);
  return document;
}

std::string documentOfShape(const synthetic::Shape& shape) {
  synthetic::MergedJob job;
  EXPECT_TRUE(synthetic::mergeJobOfShape(shape, &job));
  JobSnapshotPlace place;
  place.mpiVersion = "4.0";
  place.time = "2027-01-03T06:52:00Z";
  return documentOf(job.view(), place);
}

TEST(JobSnapshot, AThousandProcessesInOneGroupCostWhatOneDoes) {
  const std::string one = documentOfShape({1, 1, 200});
  const std::string thousand = documentOfShape({1000, 1, 200});
  EXPECT_EQ(nevi_test::schemaViolations(one), "");
  // Only the ranks ("0" against "0-999") and the count of processes differ.
  EXPECT_LE(thousand.size(), one.size() + 10);
  EXPECT_NE(thousand.find(R"("ranks":"0-999","hosts":"node0000","processes":1000)"),
            std::string::npos);
}

TEST(JobSnapshot, GroupsComeByLowestRankWithTheirRanksHostsAndReadings) {
  // Two processes a host: hosts 0-44 hold the first readings, 45-48 a
  // setting and its value, 49 a local value.
  const std::string document = documentOfShape({100, 50, 20});
  EXPECT_EQ(nevi_test::schemaViolations(document), "");
  const char* const groups[] = {R"({"ranks":"0-89","hosts":"node[0000-0044]","processes":90)",
                                R"({"ranks":"90-97","hosts":"node[0045-0048]","processes":8)",
                                R"({"ranks":"98-99","hosts":"node0049","processes":2)"};
  std::size_t previous = 0;
  for (const char* group : groups) {
    const std::size_t at = document.find(group);
    ASSERT_NE(at, std::string::npos) << group;
    EXPECT_LT(previous, at) << group;
    previous = at;
  }
  EXPECT_NE(document.find(R"("job":{"processes":100,"hosts":"node[0000-0049]","host_count":50)"),
            std::string::npos);
  const std::size_t changed =
      document.find(R"({"name":"variable_00010","value":"changed","scope":"ALL_EQ")");
  const std::size_t setting = document.find(R"({"name":"SETTING_B","value":"changed"})");
  EXPECT_LT(document.find(groups[1]), changed);
  EXPECT_LT(changed, document.find(groups[2]));
  EXPECT_LT(changed, setting);
  EXPECT_NE(document.find(R"({"name":"variable_00011","value":"local","scope":"LOCAL")"),
            std::string::npos);
}

void extraMember(JsonWriter& json, void* context) {
  json.key("thread_level");
  json.string(static_cast<const char*>(context));
}

TEST(JobSnapshot, TheWriterOfTheReadingsAddsMembersOfItsOwn) {
  synthetic::MergedJob job;
  ASSERT_TRUE(synthetic::mergeJobOfShape({4, 1, 3}, &job));
  JobSnapshotPlace place;
  place.more = extraMember;
  place.context = const_cast<char*>("MPI_THREAD_SINGLE");
  const std::string document = documentOf(job.view(), place);
  EXPECT_NE(document.find(R"("thread_level":"MPI_THREAD_SINGLE")"), std::string::npos);
  EXPECT_NE(document.find(R"("mpi_version":null)"), std::string::npos);
  EXPECT_NE(document.find(R"("time":"20)"), std::string::npos);
}

}  // namespace
