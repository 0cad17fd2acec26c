/*
 * Tests how a version line is cut to a family name, and how two snapshots are paired object by
 * object. The snapshots are read from small JSON documents that share one fixed library header, so
 * both sides have the same family and the comparison reaches their variables.
 */
#include "nevi_info/model/compare/compare.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The family of a library is the words before its version number: two
// versions of one library compare, two libraries do not.
TEST(LibraryFamily, IsTheWordsBeforeTheVersion) {
  const struct {
    const char* line;
    const char* family;
  } cases[] = {
      {"MPICH Version:\t4.0.2", "MPICH"},
      {"MPICH Version:\t3.4.1\nMPICH Release date:\tTue Jan 5 2021", "MPICH"},
      {"Open MPI v4.1.4, package: Debian OpenMPI, ident: 4.1.4", "Open MPI"},
      {"Fake MPI tool interface 1.0", "Fake MPI tool interface"},
      {"no number at all", "no number at all"},
      {"", ""},
      {nullptr, ""},
  };
  for (const auto& c : cases) {
    char family[64];
    libraryFamily(c.line, family, sizeof family);
    EXPECT_STREQ(family, c.family) << (c.line != nullptr ? c.line : "(null)");
  }
  // Four bytes hold three characters and the terminating zero, so "Open MPI" is cut to "Ope" and
  // not written past the end.
  char small[4];
  libraryFamily("Open MPI v4", small, sizeof small);
  EXPECT_STREQ(small, "Ope");
}

// A document that cannot be read fails the test with the reader's message, but the helper still
// returns.
Snapshot read(const std::string& variables) {
  const std::string document =
      R"({"library": {"version": "MPICH Version:\t4.0.2", "mpi_version": "4.0"}, "variables": [)" +
      variables + "]}";
  Snapshot snapshot;
  SnapshotError error;
  EXPECT_TRUE(readSnapshot(document.data(), document.size(), &snapshot, &error)) << error.message;
  return snapshot;
}

// A pair looks renamed by its description or its name, never across
// datatypes; what stays unpaired is added or removed.
TEST(CompareSnapshots, PairsRenamesByDescriptionOrCloseName) {
  const Snapshot older = read(
      R"({"name": "A_LIMIT", "datatype": "MPI_INT", "description": "Largest message"},
         {"name": "POLLS", "datatype": "MPI_INT", "description": "One"},
         {"name": "TEXT", "datatype": "MPI_CHAR", "description": "Same words"})");
  const Snapshot newer = read(
      R"({"name": "B_LIMIT_BYTES", "datatype": "MPI_INT", "description": "Largest message"},
         {"name": "POLS", "datatype": "MPI_INT", "description": "Two"},
         {"name": "TEXTS", "datatype": "MPI_INT", "description": "Same words"})");
  Comparison comparison;
  ASSERT_TRUE(compareSnapshots(older, newer, Narrowing{}, &comparison));
  // A_LIMIT pairs with B_LIMIT_BYTES by the equal description and POLLS with POLS by the close
  // name. TEXT and TEXTS match in both but differ in datatype, so one is removed and one added: 2
  // + 1 + 1 = 4.
  EXPECT_EQ(comparison.counts[CONTROL_VARIABLES][static_cast<int>(Change::RENAMED)], 2);
  EXPECT_EQ(comparison.counts[CONTROL_VARIABLES][static_cast<int>(Change::ADDED)], 1);
  EXPECT_EQ(comparison.counts[CONTROL_VARIABLES][static_cast<int>(Change::REMOVED)], 1);
  EXPECT_EQ(differenceCount(comparison), 4);
}

}  // namespace
