#include "nevi_info/ranks/ranks.h"

#include <cstring>

#include "nevi_info/mpit/mpit.h"
#include "nevi_info/ranks/gather.h"
#include "nevi_info/ranks/job.h"
#include "nevi_info/ranks/local.h"

Failure compareRanks(const char* const* environment, JobReport* report, bool* first,
                     std::FILE* err) {
  *first = false;
  MpiJob job;
  // A process that cannot start MPI ends here: its launcher sees it end
  // without MPI and ends the job, so no other process waits for it.
  const char* failedCall = nullptr;
  if (const int rc = job.start(&failedCall); rc != 0) return callFailure(failedCall, rc);
  char host[HOST_NAME_SIZE];
  if (MpiJob::hostName(host) != 0 || host[0] == '\0') std::strcpy(host, "(unknown host)");
  ProcessReadings readings;
  // A failed reading is part of the readings and reported by the first
  // process; only running out of memory keeps this one from taking part.
  if (const Failure failure = readProcess(environment, &readings);
      failure.kind == FailureKind::NO_MEMORY) {
    std::fprintf(err, "nevi_info: rank %d: out of memory for its readings\n", job.rank());
    job.abort(1);
    return failure;
  }
  const int status = compareJob(job, readings, host, report, err);
  *first = job.rank() == 0 && status >= 0;
  if (status < 0) return callFailure("MPI_Abort", 1);
  return status > 0 ? makeFailure(FailureKind::FINDINGS) : Failure();
}
