// Times the merge of the job-wide comparison for a job of 100,000
// processes on 1,000 hosts with three distinct readings of 1,259 variables
// (bench/synthetic_job.h), and prints its time and the process's peak
// memory, which bench/run holds against their targets:
//   ranks merge: 100000 processes, 1000 hosts, 1259 variables: 0.081 s, 12.3 MiB
#include <sys/resource.h>

#include <cstdio>
#include <ctime>

#include "bench/synthetic_job.h"

int main() {
  const synthetic::Shape shape{100000, 1000, 1259};
  timespec start{};
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  JobReport report;
  const bool done = synthetic::compareJobOfShape(shape, &report);
  clock_gettime(CLOCK_MONOTONIC, &end);
  if (!done || report.processes != shape.processes || report.findings.size() != 3) {
    std::fprintf(stderr, "ranks merge: the merge did not give the job's three findings\n");
    return 1;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double seconds =
      static_cast<double>(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
  std::printf("ranks merge: %d processes, %d hosts, %d variables: %.3f s, %.1f MiB\n",
              shape.processes, shape.hosts, shape.variables, seconds,
              static_cast<double>(usage.ru_maxrss) / 1024.0);
  return 0;
}
