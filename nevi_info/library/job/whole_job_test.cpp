#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "nevi_info/library/job/job.h"

namespace {

std::string sentence(const Failure& failure) {
  char text[1024] = "";
  std::FILE* stream = fmemopen(text, sizeof text - 1, "w");
  writeFailure(stream, failure);
  std::fclose(stream);
  return text;
}

// A job is whole when MPI holds at least what the launcher announced; one
// that fell apart names the entry, the library's family and how its
// processes are started, and ends with status 1.
TEST(WholeJob, AJobThatFellApartSaysHowToStartIt) {
  const struct {
    std::vector<const char*> environment;
    int worldSize;
    const char* version;
    std::string said;  // empty: the job is whole
  } cases[] = {
      {{"PMI_SIZE=3"},
       1,
       "Open MPI v4.1.4, package: Debian OpenMPI",
       "nevi_info: the launcher announced 3 processes (PMI_SIZE=3), but Open MPI, which this "
       "nevi_info uses, started a job of 1: start it with Open MPI's own launcher (mpirun), or "
       "with srun --mpi=pmix"},
      {{"OMPI_COMM_WORLD_SIZE=16", "SLURM_STEP_NUM_TASKS=1"},
       4,
       "MPICH Version:\t4.0.2\nMPICH Release date: ...",
       "nevi_info: the launcher announced 16 processes (OMPI_COMM_WORLD_SIZE=16), but MPICH, "
       "which this nevi_info uses, started a job of 4: start it with MPICH's own launcher "
       "(mpiexec), or with srun --mpi=pmi2"},
      {{"SLURM_STEP_NUM_TASKS=2"},
       1,
       "",
       "nevi_info: the launcher announced 2 processes (SLURM_STEP_NUM_TASKS=2), but the MPI "
       "library this nevi_info uses started a job of 1: start it with that library's own "
       "launcher"},
      {{"PMI_SIZE=4"}, 4, "MPICH Version: 4.0.2", ""},
      // A job larger than announced was not started by that launcher alone
      // (a process that MPI_Comm_spawn started keeps its parent's entries).
      {{"PMI_SIZE=2"}, 3, "MPICH Version: 4.0.2", ""},
      {{"SLURM_NTASKS=8"}, 1, "MPICH Version: 4.0.2", ""},
  };
  for (auto c : cases) {
    c.environment.push_back(nullptr);
    const Failure failure = wholeJobFailure(c.environment.data(), c.worldSize, c.version);
    EXPECT_EQ(sentence(failure), c.said) << c.environment[0];
    EXPECT_EQ(exitStatus(failure), c.said.empty() ? 0 : 1) << c.environment[0];
  }
}

}  // namespace
