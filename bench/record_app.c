/* The small program bench/run records: it passes one message around a ring
 * and prints, in each process, the seconds its MPI_Init and MPI_Finalize
 * took together, which the recorder's work lengthens. */
#include <mpi.h>
#include <stdio.h>
#include <time.h>

static double now(void) {
  struct timespec at;
  clock_gettime(CLOCK_MONOTONIC, &at);
  return (double)at.tv_sec + (double)at.tv_nsec * 1e-9;
}

int main(int argc, char** argv) {
  const double start = now();
  MPI_Init(&argc, &argv);
  const double initialised = now();
  int rank = 0;
  int size = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  int token = rank;
  MPI_Sendrecv_replace(&token, 1, MPI_INT, (rank + 1) % size, 0, (rank + size - 1) % size, 0,
                       MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  const double finishing = now();
  MPI_Finalize();
  printf("%.6f\n", (initialised - start) + (now() - finishing));
  return 0;
}
