#include "nevi_info/ranks/ranks.h"

#include "nevi_info/ranks/gather.h"
#include "nevi_info/ranks/job.h"
#include "nevi_info/ranks/local.h"

int compareRanks(const char* const* environment, JobReport* report, bool* first,
                 std::FILE* err) {
  *first = false;
  MpiJob job;
  // A process that cannot start MPI ends here: its launcher sees it end
  // without MPI and ends the job, so no other process waits for it.
  if (const int rc = job.start(err); rc != 0) return rc;
  char host[HOST_NAME_SIZE];
  if (const int rc = job.hostName(host); rc != 0) {
    std::fprintf(err, "MPI_Get_processor_name failed with error %d\n", rc);
  }
  ProcessReadings readings;
  // A failed reading is part of the readings and reported by the first
  // process; only running out of memory keeps this one from taking part.
  if (readProcess(environment, &readings, err) < 0) {
    std::fprintf(err, "nevi_info: rank %d: out of memory\n", job.rank());
    job.abort(1);
    return 1;
  }
  const int status = compareJob(job, readings, host, report, err);
  *first = job.rank() == 0 && status >= 0;
  return status < 0 ? 1 : status;
}
