// The comparison of a job far larger than any test machine runs: 100,000
// processes on 1,000 hosts, three distinct readings of 1,259 variables.
// bench/run times the same merge (nevi_ranks_merge) and keeps its figures.
#include <gtest/gtest.h>
#include <mpi.h>

#include <string>

#include "bench/synthetic_job.h"

namespace {

TEST(LargeJob, HundredThousandProcessesMergeIntoThreeGroups) {
  const synthetic::Shape shape{100000, 1000, 1259};
  JobReport report;
  ASSERT_TRUE(synthetic::compareJobOfShape(shape, &report));
  EXPECT_EQ(report.processes, 100000);
  EXPECT_EQ(report.hosts, 1000u);
  EXPECT_EQ(report.variables, 1259u);
  EXPECT_EQ(report.settings, 2u);
  EXPECT_EQ(report.errors, 1);
  EXPECT_EQ(report.notes, 1);
  EXPECT_EQ(report.causes, 1);
  ASSERT_EQ(report.findings.size(), 3u);
  const struct {
    const char* name;
    const char* ranks[3];
    const char* hosts[3];
  } expected[] = {
      {"variable_00010",
       {"0-89999,98000-99999", "90000-97999"},
       {"node[0000-0899,0980-0999]", "node[0900-0979]"}},
      {"variable_00011", {"0-97999", "98000-99999"}, {"node[0000-0979]", "node[0980-0999]"}},
      {"SETTING_B",
       {"0-89999,98000-99999", "90000-97999"},
       {"node[0000-0899,0980-0999]", "node[0900-0979]"}},
  };
  for (size_t i = 0; i < 3; ++i) {
    const Finding& f = report.findings[i];
    EXPECT_STREQ(report.texts.at(f.name), expected[i].name);
    ASSERT_EQ(f.holderCount, 2u) << expected[i].name;
    for (size_t h = 0; h < 2; ++h) {
      const ValueHolders& v = report.holders[f.firstHolder + h];
      EXPECT_STREQ(report.texts.at(v.ranks), expected[i].ranks[h]);
      EXPECT_STREQ(report.texts.at(v.hosts), expected[i].hosts[h]);
    }
  }
}

}  // namespace
