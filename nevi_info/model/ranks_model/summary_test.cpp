// The messages that travel between processes: readings and their digests,
// and the summaries merged up the tree.
#include "nevi_info/model/ranks_model/summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nevi_info/model/ranks_model/readings.h"

namespace {

// Copies the message, so it can be compared, cut short or altered apart from the writer.
std::vector<unsigned char> bytesOf(const MessageWriter& message) {
  return {message.data(), message.data() + message.size()};
}

struct Entry {
  const char* name;
  int scope;
  std::uint32_t flags;
  const char* value;
};

// Builds the message for these readings. The steps are checked with EXPECT, so a failed one marks
// the test but bytes are still returned.
std::vector<unsigned char> encoded(const std::vector<Entry>& variables,
                                   const std::vector<std::pair<const char*, const char*>>& settings,
                                   const char* library = "Fake MPI 1.0") {
  ProcessReadings readings;
  EXPECT_TRUE(startReadings(&readings, library, ""));
  for (const Entry& e : variables)
    EXPECT_TRUE(addVariable(&readings, e.name, e.scope, e.flags, e.value));
  for (const auto& [name, value] : settings) {
    EXPECT_TRUE(addSetting(&readings, name, std::char_traits<char>::length(name), value));
  }
  // Sorting before encoding is what makes the bytes independent of the order in which readings
  // were added.
  sortReadings(&readings);
  MessageWriter message;
  EXPECT_TRUE(encodeReadings(readings, &message));
  return bytesOf(message);
}

Digest digest(const std::vector<unsigned char>& bytes) {
  return digestOf(bytes.data(), bytes.size());
}

TEST(Readings, EqualReadingsHaveOneDigestWhateverTheirOrder) {
  const std::vector<unsigned char> base =
      encoded({{"a", 1, 0, "1"}, {"b", 2, 0, ""}}, {{"A", "1"}, {"B", "x"}});
  // Compares whole messages, which is stricter than comparing digests: equal bytes give equal
  // digests.
  EXPECT_EQ(encoded({{"b", 2, 0, ""}, {"a", 1, 0, "1"}}, {{"B", "x"}, {"A", "1"}}), base);
  // Every part of a reading changes the digest.
  const std::vector<std::vector<unsigned char>> changed = {
      encoded({{"a", 1, 0, "2"}, {"b", 2, 0, ""}}, {{"A", "1"}, {"B", "x"}}),
      encoded({{"a", 3, 0, "1"}, {"b", 2, 0, ""}}, {{"A", "1"}, {"B", "x"}}),
      encoded({{"a", 1, READING_UNSTABLE, "1"}, {"b", 2, 0, ""}}, {{"A", "1"}, {"B", "x"}}),
      encoded({{"a", 1, 0, "1"}}, {{"A", "1"}, {"B", "x"}}),
      encoded({{"a", 1, 0, "1"}, {"b", 2, 0, ""}}, {{"A", "1"}}),
      encoded({{"a", 1, 0, "1"}, {"b", 2, 0, ""}}, {{"A", "1"}, {"B", "y"}}),
      encoded({{"a", 1, 0, "1"}, {"b", 2, 0, ""}}, {{"A", "1"}, {"B", "x"}}, "Fake MPI 2.0"),
      // Texts are delimited: moving a byte from a name to its value is a change.
      encoded({{"a", 1, 0, "1"}, {"b", 2, 0, ""}}, {{"A", "1"}, {"Bx", ""}}),
  };
  for (size_t i = 0; i < changed.size(); ++i) EXPECT_FALSE(digest(changed[i]) == digest(base)) << i;
}

TEST(Readings, DecodeGivesBackWhatWasEncodedAndRefusesAnythingShort) {
  const std::vector<unsigned char> bytes =
      encoded({{"a", -7, 1, "1"}, {"b", 2, 0, "text with spaces"}}, {{"A", "1"}});
  ProcessReadings decoded;
  ASSERT_TRUE(decodeReadings(bytes.data(), bytes.size(), &decoded));
  // Encoding the decoded readings again compares them all at once, without going field by field.
  MessageWriter again;
  ASSERT_TRUE(encodeReadings(decoded, &again));
  EXPECT_EQ(bytesOf(again), bytes);
  // Tries each length from 0 to one byte less than the whole, so cuts inside a number or a text
  // are covered too.
  for (size_t size = 0; size < bytes.size(); ++size) {
    ProcessReadings cut;
    EXPECT_FALSE(decodeReadings(bytes.data(), size, &cut)) << size;
  }
  // One byte too many must be refused as well: the message has to end where the readings do.
  std::vector<unsigned char> longer = bytes;
  longer.push_back(0);
  ProcessReadings extra;
  EXPECT_FALSE(decodeReadings(longer.data(), longer.size(), &extra));
}

// A sorts before B, which fixes the order of cells and groups expected below. The high half alone
// tells them apart, and `cells` prints just that half.
const Digest A{1, 1};
const Digest B{2, 2};

// The cells of a summary as "digest:host:first-last".
std::vector<std::string> cells(const JobSummary& summary) {
  std::vector<std::string> lines;
  for (const SummaryCell& c : summary.cells) {
    lines.push_back(std::to_string(c.digest.high) + ":" +
                    summary.hostNames.at(summary.hosts[c.host]) + ":" +
                    std::to_string(c.ranks.first) + "-" + std::to_string(c.ranks.last));
  }
  return lines;
}

// Encodes and decodes a summary, so the merges below work on what a receiver would hold.
JobSummary throughMessage(const JobSummary& summary) {
  MessageWriter message;
  EXPECT_TRUE(encodeSummary(summary, &message));
  JobSummary decoded;
  EXPECT_TRUE(decodeSummary(message.data(), message.size(), &decoded));
  return decoded;
}

TEST(Summaries, MergeInAnyOrderToTheSameCells) {
  // Ranks 0, 1 and 5 share A on n2, yet 5 stays a run of its own because ranks 2 to 4 lie on n1.
  const struct {
    int rank;
    const char* host;
    Digest digest;
  } processes[] = {{0, "n2", A}, {1, "n2", A}, {2, "n1", B}, {3, "n1", A},
                   {4, "n1", A}, {5, "n2", A}, {6, "n1", B}, {7, "n1", B}};
  const std::vector<std::string> expected = {"1:n1:3-4", "1:n2:0-1", "1:n2:5-5", "2:n1:2-2",
                                             "2:n1:6-7"};
  // Merges one process at a time, from rank 0 up and then from rank 7 down. Going down, a new rank
  // extends a run at its front, as 0 turns 1-1 into 0-1.
  for (const bool forward : {true, false}) {
    JobSummary all;
    for (int i = 0; i < 8; ++i) {
      const auto& p = processes[forward ? i : 7 - i];
      JobSummary one;
      ASSERT_TRUE(startSummary(&one, p.rank, p.host, p.digest));
      if (i == 0) {
        all = throughMessage(one);
      } else {
        ASSERT_TRUE(mergeSummary(&all, throughMessage(one)));
      }
    }
    EXPECT_EQ(cells(all), expected);
    EXPECT_EQ(cells(throughMessage(all)), expected);
    Array<SummaryGroup> groups;
    ASSERT_TRUE(listGroups(all, &groups));
    ASSERT_EQ(groups.size(), 2u);
    // A's first cell starts at rank 3 on n1, so 0 shows that the lowest rank of the whole group is
    // taken.
    EXPECT_EQ(groups[0].representative, 0);
    EXPECT_EQ(groups[1].representative, 2);
  }
}

TEST(Summaries, MalformedMessagesAreRefused) {
  JobSummary summary;
  // With one host and one cell, the cell is the last thing in the message and its bytes can be
  // found from the end.
  ASSERT_TRUE(startSummary(&summary, 3, "n1", A));
  MessageWriter message;
  ASSERT_TRUE(encodeSummary(summary, &message));
  const std::vector<unsigned char> bytes = bytesOf(message);
  for (size_t size = 0; size < bytes.size(); ++size) {
    JobSummary cut;
    EXPECT_FALSE(decodeSummary(bytes.data(), size, &cut)) << size;
  }
  // The cell's host, its first rank and its last rank, in turn made wrong:
  // a host that was not sent, a negative rank, a range that ends before it
  // starts.
  const size_t cell = bytes.size() - 28;
  // A cell is 28 bytes: 16 of digest, then 4 each for host, first rank and last rank, low byte
  // first. Byte 16 makes the host 1 where just host 0 exists, byte 23 sets the sign bit of the
  // first rank, and byte 24 turns the last rank from 3 to 2.
  const struct {
    size_t offset;
    unsigned char byte;
  } corruptions[] = {{cell + 16, 1}, {cell + 23, 0x80}, {cell + 24, 2}};
  for (const auto& c : corruptions) {
    // Starts from the good bytes each time, so a refusal is due to the one byte changed.
    std::vector<unsigned char> bad = bytes;
    bad[c.offset] = c.byte;
    JobSummary decoded;
    EXPECT_FALSE(decodeSummary(bad.data(), bad.size(), &decoded)) << c.offset;
  }
}

}  // namespace
