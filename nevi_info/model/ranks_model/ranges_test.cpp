/*
 * Checks the rank and host texts against tables of input and expected output. Two helpers run the
 * calls in the order they need and hand back a std::string, so each case compares plain text. The
 * cases concentrate on the edges: empty input, disorder, duplicates, INT_MAX, zero padding and
 * numbers too long to parse.
 */
#include "nevi_info/model/ranks_model/ranges.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Coalesces first, because ranksText writes the ranges as they stand and would repeat overlapping
// ones.
std::string ranks(const std::vector<RankRange>& given) {
  Array<RankRange> ranges;
  for (const RankRange& range : given) ranges.push(range);
  coalesceRanges(&ranges);
  Array<char> text;
  EXPECT_TRUE(ranksText(ranges, &text));
  // The std::string is built up to the NUL that ranksText appended, so the empty set gives "".
  return text.data();
}

std::string hosts(const std::vector<const char*>& names) {
  Array<char> text;
  EXPECT_TRUE(hostsText(names.data(), names.size(), &text));
  return text.data();
}

TEST(RankRanges, JoinRunsAndKeepGaps) {
  const struct {
    std::vector<RankRange> given;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{{0, 0}}, "0"},
      {{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {8, 8}}, "0-3,8"},
      // Out of order, overlapping and touching runs are one set.
      {{{6, 9}, {0, 2}, {3, 3}, {5, 6}}, "0-3,5-9"},
      {{{4, 4}, {4, 4}, {2, 2}}, "2,4"},
      {{{INT_MAX - 1, INT_MAX}, {INT_MAX - 3, INT_MAX - 2}}, "2147483644-2147483647"},
  };
  for (const auto& c : cases) EXPECT_EQ(ranks(c.given), c.text);
}

// The ranges are given sorted and apart, as rankCount expects: 4 + 1 + 2 = 7 ranks, the last two
// ending at INT_MAX.
TEST(RankRanges, CountsEveryRank) {
  Array<RankRange> ranges;
  ranges.push({0, 3});
  ranges.push({8, 8});
  ranges.push({INT_MAX - 1, INT_MAX});
  EXPECT_EQ(rankCount(ranges), 7);
}

TEST(HostLists, NumberedNamesShareTheirStem) {
  const struct {
    std::vector<const char*> names;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{"vm"}, "vm"},
      {{"node7"}, "node7"},
      {{"node02", "login", "node01", "node09", "node03"}, "login,node[01-03,09]"},
      // Zero-padded numbers keep their width: node1 and node01 are two hosts.
      {{"node1", "node01", "node2", "node002", "node001"}, "node[1-2],node01,node[001-002]"},
      {{"a10", "a9", "b1", "a"}, "a,a[9-10],b1"},
      {{"rack1-node1", "rack1-node2", "rack2-node1"}, "rack1-node[1-2],rack2-node1"},
      // A number too long for its value stays part of the name.
      {{"n1234567890123456789", "n1234567890123456790"},
       "n1234567890123456789,n1234567890123456790"},
  };
  for (const auto& c : cases) EXPECT_EQ(hosts(c.names), c.text) << c.text;
}

}  // namespace
