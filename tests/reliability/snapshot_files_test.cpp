// Snapshot files no case file can hold: a file of 1 GiB (sparse, so the test
// writes almost nothing), and a run whose standard input is closed, so that
// the first file it opens takes descriptor 0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/fake_run.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string SNAPSHOTS = NEVI_SNAPSHOTS;

TEST(SnapshotFiles, AFileOfOneGibibyteIsRefusedBeforeItIsRead) {
  const nevi_test::TempDir dir;
  const std::string big = (dir.path() / "big.json").string();
  {
    std::FILE* file = std::fopen(big.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
  }
  ASSERT_EQ(::truncate(big.c_str(), off_t{1} << 30), 0);
  const nevi_test::FakeRun run = nevi_test::runFake({"-compare", SNAPSHOTS + "/old.json", big}, "");
  EXPECT_EQ(run.result.status, 255);
  EXPECT_EQ(run.result.out, "");
  EXPECT_EQ(run.result.err,
            big + ": expected a snapshot of at most 64 MiB, found 1024 MiB or more\n");
  EXPECT_TRUE(run.calls.empty());
}

TEST(SnapshotFiles, ClosedStandardInputChangesNothing) {
  const std::string script = "exec \"$0\" -compare \"$1\" \"$2\" <&-";
  const nevi_test::ProgramResult closed = nevi_test::runProgram(
      "/bin/sh",
      {"-c", script, NEVI_INFO_FAKE_PATH, SNAPSHOTS + "/old.json", SNAPSHOTS + "/new.json"});
  const nevi_test::FakeRun open =
      nevi_test::runFake({"-compare", SNAPSHOTS + "/old.json", SNAPSHOTS + "/new.json"}, "");
  EXPECT_EQ(closed.status, 1) << closed.err;
  EXPECT_EQ(closed.out, open.result.out);
  EXPECT_EQ(closed.err, "");
}

}  // namespace
