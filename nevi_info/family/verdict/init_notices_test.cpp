// What Open MPI 4.1.4 prints while MPI_Init runs of a value it ignores or
// of two variables that exclude each other, and which names a message holds.
#include "nevi_info/family/verdict/init_notices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* const BOX =
    "--------------------------------------------------------------------------\n";

// `body` must end in a newline: nextInitNotice() looks for borders at line starts, so dashes glued
// to the last line would not close the box.
std::string box(const std::string& body) { return BOX + body + BOX; }

struct Found {
  NoticeKind kind;
  std::string words, box;
};

// Drains `text` through one moving cursor. Each notice is copied out because `notice` is filled
// anew every round and its `box` points into `text`, with no terminator at the box's end, hence
// the explicit length.
std::vector<Found> noticesOf(const std::string& text) {
  std::vector<Found> found;
  const char* from = text.c_str();
  InitNotice notice;
  while (nextInitNotice(&from, &notice)) {
    found.push_back({notice.kind, notice.words, std::string(notice.box, notice.length)});
  }
  return found;
}

TEST(InitNotices, FindsTheBoxesThatIgnoreOrExcludeAmongOthers) {
  // The blank line ends the paragraph read into `words`, so the indented details show up in `box`
  // alone.
  const std::string invalid =
      "WARNING: An invalid value was given for btl_tcp_if_include.  This\n"
      "value will be ignored.\n\n  Local host: vm\n  Value:      nosuchif0\n"
      "  Message:    Unknown interface name\n";
  const std::string exclusive =
      "Two mutually-exclusive MCA variables were specified.  This can result\n"
      "in undefined behavior, such as ignoring the components that the MCA\n"
      "variables are supposed to affect.\n\n  1st MCA variable: btl_tcp_if_include\n"
      "    Source of value: environment\n  2nd MCA variable: btl_tcp_if_exclude\n";
  // Holds none of the phrases readNotice() looks for, so the search resumes after its closing
  // border, which is thus not mistaken for the opening of the next box.
  const std::string other = "No network interfaces were found for out-of-band communications.\n";
  const std::vector<Found> found =
      noticesOf("[vm:1] a line before\n" + box(other) + box(invalid) + box(exclusive));
  // Ends the test on a wrong count, as the lines below index both elements.
  ASSERT_EQ(found.size(), 2U);
  EXPECT_EQ(found[0].kind, NoticeKind::IGNORED);
  EXPECT_EQ(found[0].words,
            "An invalid value was given for btl_tcp_if_include. This value will be ignored.");
  EXPECT_EQ(found[0].box, invalid);
  EXPECT_EQ(found[1].kind, NoticeKind::EXCLUSIVE);
  EXPECT_EQ(found[1].words, "Two mutually-exclusive MCA variables were specified.");
  // An open box, or none at all, is no notice.
  EXPECT_TRUE(noticesOf(std::string(BOX) + invalid).empty());
  EXPECT_TRUE(noticesOf(invalid).empty());
  EXPECT_TRUE(noticesOf("").empty());
}

// An underscore is a word byte, so "btl_tcp" is not found inside "btl_tcp_eager_limit", while the
// ")" after the full name ends that word. An empty name is refused before the search starts.
TEST(InitNotices, NamesAWordWholeInAnyCase) {
  const struct {
    const char* text;
    const char* name;
    bool named;
  } rows[] = {
      {"[vm:30788] PML ucx cannot be selected", "pml", true},
      {"BTL eager limit value:   10 (set via btl_tcp_eager_limit)", "btl_tcp_eager_limit", true},
      {"BTL eager limit value:   10 (set via btl_tcp_eager_limit)", "btl_tcp", false},
      {"BTL eager limit value:   10 (set via btl_tcp_eager_limit)", "limit_value", false},
      {"the mtl framework", "mtl", true},
      {"the mtls framework", "mtl", false},
      {"anything", "", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(namesWord(row.text, std::string(row.text).size(), row.name), row.named)
        << row.text << " / " << row.name;
  }
}

}  // namespace
