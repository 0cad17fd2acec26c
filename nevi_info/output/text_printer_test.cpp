/*
 * Compares the exact text TextPrinter writes in its three formats, and checks that answers and
 * failures reach separate streams. Both tests print into captured streams and compare the complete
 * contents, so an extra blank or a misplaced line fails.
 */
#include "nevi_info/output/text_printer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/captured_stream.h"

namespace {

using Captured = nevi_test::CapturedStream;

// The own name differs from the shown one, so printing the wrong field is noticed. The description
// length includes the terminating null.
void fill(VariableRecord& r, const char* shown, const char* description) {
  r.index = 0;
  std::snprintf(r.info.name, sizeof r.info.name, "own_name");
  std::snprintf(r.shownName, sizeof r.shownName, "%s", shown);
  std::snprintf(r.info.description, sizeof r.info.description, "%s", description);
  r.info.descLen = static_cast<int>(std::strlen(description)) + 1;
  r.info.datatype = MPI_INT;
  r.level = LEVEL_BASIC;
  r.bare = description[0] == '\0' || description[0] == '@';
}

TEST(TextPrinter, PrintsEachFormatUnderTheShownName) {
  // Column padding is part of the expectation: 5 characters of name plus 41 spaces make 46. The
  // description that opens with a tag gives no row in the short format, and the empty one gives no
  // Description block in the full format.
  const struct {
    TextFormat format;
    const char* description;
    std::string expected;
  } cases[] = {
      {TextFormat::SHORT, "Text @Default:# 4",
       " | shown" + std::string(41, ' ') + " | 4             | MPI_INT   |\n"},
      {TextFormat::SHORT, "@Default:# 4", ""},
      {TextFormat::LIST, "Text", "shown\n  MPI Datatype:\n    MPI_INT\n\n"},
      {TextFormat::FULL, "Text", "shown\n  MPI Datatype:\n    MPI_INT\n  Description:\n    Text\n"},
      {TextFormat::FULL, "", "shown\n  MPI Datatype:\n    MPI_INT\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    Captured out, err;
    TextPrinter printer(out.stream(), err.stream(), c.format);
    VariableRecord record;
    fill(record, "shown", c.description);
    printer.variable(record);
    EXPECT_EQ(out.text(), c.expected);
    EXPECT_EQ(err.text(), "");
  }
}

TEST(TextPrinter, WritesEveryLineToItsOwnStreams) {
  Captured out, err;
  // The list format has no heading, so the output must begin with the star line.
  TextPrinter printer(out.stream(), err.stream(), TextFormat::LIST);
  CategoryInfo info{};
  std::snprintf(info.name, sizeof info.name, "net");
  std::snprintf(info.description, sizeof info.description, "Network");
  // Must be above zero, or the frame leaves out its title line.
  info.numCvars = 2;
  printer.listingHeading();
  printer.categoryFrame(info);
  printer.notFound("category", "net", -1, nullptr);
  printer.failure("MPI_T_cvar_get_num", 14);
  const std::string stars(80, '*'), dashes(80, '-');
  EXPECT_EQ(out.text(), stars + "\n\t\tCategory net\n" + dashes + "\nNetwork\n" + dashes +
                            "\nDidn't find \"net\" category\n");
  EXPECT_EQ(err.text(), "MPI_T_cvar_get_num failed with error 14\n");
}

}  // namespace
