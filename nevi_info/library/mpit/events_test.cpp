/*
 * Checks the event and source readers against a fake MPI library whose contents are described as
 * text. Each test loads its catalog before it opens a ToolSession, then compares what the readers
 * return with the traits the catalog declared.
 */
#include "nevi_info/library/mpit/events.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "nevi_info/library/mpit/mpit.h"
#include "tests/fake_mpit/fake_control.h"

namespace {

// The fake is built with a header that declares the event calls.
TEST(ReadEvent, ReadsElementsInTheLibrarysOrderAndGivesBackItsInfo) {
  ASSERT_TRUE(libraryHasEvents());
  fakeLoadCatalog(
      "event \"e\" \"desc\" elements=MPI_INT:16,MPI_DOUBLE:0,MPI_CHAR:-4 info=yes "
      "binding=MPI_T_BIND_MPI_REQUEST fill=name\n");
  ToolSession session;
  int count = -1;
  ASSERT_FALSE(countEvents(&count));
  EXPECT_EQ(count, 1);
  EventInfo info;
  EXPECT_FALSE(readEvent(0, &info));
  // With fill=name the text takes up the whole buffer; readEvent puts the NUL in the last byte, so
  // one character less remains.
  EXPECT_EQ(std::strlen(info.name), NAME_BUFFER_SIZE - 1u);
  EXPECT_STREQ(info.description, "desc");
  EXPECT_EQ(info.binding, MPI_T_BIND_MPI_REQUEST);
  ASSERT_EQ(info.numElements, 3);
  EXPECT_EQ(info.datatypes[0], MPI_INT);
  EXPECT_EQ(info.displacements[0], 16);
  EXPECT_EQ(info.datatypes[2], MPI_CHAR);
  EXPECT_EQ(info.displacements[2], -4);
  // Zero shows that readEvent freed the info object that info=yes made the library hand out.
  EXPECT_EQ(fakeOpenInfos(), 0);
}

TEST(ReadEvent, RefusesImpossibleElementCountsAndNamesTheFailedCall) {
  // The element counts sit on both sides of the accepted range: -1 and 257 are refused, 256 still
  // fits the arrays. A refused count carries code 0, since the library call itself succeeded.
  const struct {
    const char* catalog;
    FailureKind kind;
    int code;
    const char* call;
  } cases[] = {
      {"event \"e\" \"\" elements=MPI_INT:0 nelements=-1\n", FailureKind::IMPOSSIBLE, 0,
       "MPI_T_event_get_info"},
      {"event \"e\" \"\" elements=MPI_INT:0 nelements=257\n", FailureKind::IMPOSSIBLE, 0,
       "MPI_T_event_get_info"},
      {"event \"e\" \"\" elements=MPI_INT:0 nelements=256\n", FailureKind::NONE, 0, nullptr},
      {"event \"e\" \"\"\nfail MPI_T_event_get_info 0 51\n", FailureKind::CALL, 51,
       "MPI_T_event_get_info"},
      {"event \"e\" \"\" info=yes\nfail MPI_Info_free * 52\n", FailureKind::CALL, 52,
       "MPI_Info_free"},
  };
  for (const auto& c : cases) {
    fakeLoadCatalog(c.catalog);
    // The session closes at the end of each round, before the next catalog is loaded.
    ToolSession session;
    EventInfo info;
    const Failure failure = readEvent(0, &info);
    EXPECT_EQ(failure.kind, c.kind) << c.catalog;
    EXPECT_EQ(failure.code, c.code) << c.catalog;
    // EXPECT_STREQ takes two null pointers as equal, which the case without a failure relies on.
    EXPECT_STREQ(failure.call, c.call) << c.catalog;
  }
}

TEST(ReadSource, ReadsEveryTraitAndGivesBackItsInfo) {
  fakeLoadCatalog(
      "source \"clock\" \"d\" ordering=MPI_T_SOURCE_UNORDERED ticks=1000 max_ticks=-1 info=yes\n"
      "source \"odd\" \"\" ordering=9 fill=desc\n"
      "category \"c\" \"\" events=1,0\n");
  ToolSession session;
  int count = -1;
  ASSERT_FALSE(countSources(&count));
  EXPECT_EQ(count, 2);
  SourceInfo info;
  ASSERT_FALSE(readSource(0, &info));
  EXPECT_STREQ(info.name, "clock");
  EXPECT_EQ(info.ordering, MPI_T_SOURCE_UNORDERED);
  EXPECT_EQ(info.ticksPerSecond, 1000);
  EXPECT_EQ(info.maxTicks, -1);
  EXPECT_EQ(fakeOpenInfos(), 0);
  ASSERT_FALSE(readSource(1, &info));
  // No ordering has the number 9; readSource copies its bytes into an int, so it arrives
  // unchanged.
  EXPECT_EQ(info.ordering, 9);
  EXPECT_EQ(std::strlen(info.description), DESCRIPTION_BUFFER_SIZE - 1u);
  // Two sources have indices 0 and 1, so 2 is the first one refused.
  const Failure refused = readSource(2, &info);
  EXPECT_EQ(refused.code, MPI_T_ERR_INVALID_INDEX);
  EXPECT_STREQ(refused.call, "MPI_T_source_get_info");
  ASSERT_FALSE(countCategoryEvents(0, &count));
  ASSERT_EQ(count, 2);
  int indices[2] = {-1, -1};
  ASSERT_FALSE(readCategoryEvents(0, 2, indices));
  // The indices keep the order the category lists them in, 1 before 0.
  EXPECT_EQ(indices[0], 1);
  EXPECT_EQ(indices[1], 0);
}

}  // namespace
