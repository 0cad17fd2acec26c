/* A small MPI application of the test suite's own, recorded by the tests:
 * it sends one message around a ring, then ends as its argument says:
 * "fail" finalises and ends with status 3, "unfinished" ends with status 0
 * without MPI_Finalize, "thread" starts with MPI_Init_thread, "collective"
 * sums over the world ten times; anything else or nothing ends normally. */
#include <mpi.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "";
  int provided = 0;
  if (strcmp(mode, "thread") == 0) {
    MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
  } else {
    MPI_Init(&argc, &argv);
  }
  int rank = 0;
  int size = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  int token = rank;
  MPI_Sendrecv_replace(&token, 1, MPI_INT, (rank + 1) % size, 0, (rank + size - 1) % size, 0,
                       MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  for (int i = 0; strcmp(mode, "collective") == 0 && i < 10; ++i) {
    MPI_Allreduce(MPI_IN_PLACE, &token, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
  }
  if (strcmp(mode, "unfinished") == 0) return 0;
  MPI_Finalize();
  return strcmp(mode, "fail") == 0 ? 3 : 0;
}
