/*
 * Reads performance variables from a fake library whose catalog declares two, then asks for a
 * third. One record serves all three reads, so each read also has to replace what the one before
 * left in it.
 */
#include "nevi_info/library/mpit/pvars.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "nevi_info/library/mpit/mpit.h"
#include "tests/fake_mpit/fake_control.h"

namespace {

TEST(ReadPerformanceVariable, KeepsEveryTraitAndTerminatesFullBuffers) {
  fakeLoadCatalog(
      "pvar \"q\" MPI_T_PVAR_CLASS_HIGHWATERMARK MPI_UNSIGNED_LONG \"d\" "
      "binding=MPI_T_BIND_MPI_WIN readonly=1 continuous=2 atomic=1 fill=name descLen=-4\n"
      "pvar \"r\" 12345 MPI_DOUBLE \"desc\" fill=desc verbosity=MPI_T_VERBOSITY_TUNER_ALL\n");
  ToolSession session;
  int count = -1;
  ASSERT_FALSE(countPerformanceVariables(&count));
  EXPECT_EQ(count, 2);
  PerformanceVariableInfo info;
  ASSERT_FALSE(readPerformanceVariable(0, &info));
  EXPECT_EQ(std::strlen(info.name), NAME_BUFFER_SIZE - 1u);
  EXPECT_STREQ(info.description, "d");
  EXPECT_EQ(info.descLen, -4);
  EXPECT_EQ(info.varClass, MPI_T_PVAR_CLASS_HIGHWATERMARK);
  EXPECT_EQ(info.datatype, MPI_UNSIGNED_LONG);
  EXPECT_EQ(info.binding, MPI_T_BIND_MPI_WIN);
  EXPECT_EQ(info.readonly, 1);
  // The flags are kept as the numbers reported: 2 stays 2 and is not folded to 1.
  EXPECT_EQ(info.continuous, 2);
  EXPECT_EQ(info.atomic, 1);
  EXPECT_EQ(info.enumtype, MPI_T_ENUM_NULL);
  ASSERT_FALSE(readPerformanceVariable(1, &info));
  EXPECT_STREQ(info.name, "r");
  EXPECT_EQ(std::strlen(info.description), DESCRIPTION_BUFFER_SIZE - 1u);
  EXPECT_EQ(info.varClass, 12345);
  EXPECT_EQ(info.verbosity, MPI_T_VERBOSITY_TUNER_ALL);
  // The second variable sets none of the three flags; values left over from the first would add up
  // to 4.
  EXPECT_EQ(info.readonly + info.continuous + info.atomic, 0);
  std::memset(&info, 'x', sizeof info);
  // The two variables have indices 0 and 1, so 2 is the first index out of range.
  const Failure refused = readPerformanceVariable(2, &info);
  EXPECT_EQ(refused.code, MPI_T_ERR_INVALID_INDEX);
  EXPECT_STREQ(refused.call, "MPI_T_pvar_get_info");
  EXPECT_STREQ(info.name, "");
  EXPECT_STREQ(info.description, "");
}

}  // namespace
