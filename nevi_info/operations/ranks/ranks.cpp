#include "nevi_info/operations/ranks/ranks.h"

#include <cstdlib>
#include <cstring>

#include "nevi_info/library/job/job.h"
#include "nevi_info/library/mpit/mpit.h"
#include "nevi_info/operations/ranks/gather.h"
#include "nevi_info/operations/ranks/local.h"

namespace {

// NEVI_INFO_START_TIMEOUT from `environment`: whole seconds, 0 for no
// limit; anything else leaves the default.
unsigned startTimeout(const char* const* environment) {
  static const char NAME[] = "NEVI_INFO_START_TIMEOUT=";
  for (const char* const* entry = environment; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, NAME, sizeof NAME - 1) != 0) continue;
    const char* digits = *entry + sizeof NAME - 1;
    char* end = nullptr;
    const unsigned long seconds = std::strtoul(digits, &end, 10);
    const bool valid = *digits >= '0' && *digits <= '9' && *end == '\0' && seconds <= 86400;
    return valid ? static_cast<unsigned>(seconds) : DEFAULT_START_TIMEOUT;
  }
  return DEFAULT_START_TIMEOUT;
}

}  // namespace

Failure compareRanks(const char* const* environment, JobSink& sink, std::FILE* err) {
  MpiJob job;
  // A process that cannot start MPI ends here: its launcher sees it end
  // without MPI and ends the job, so no other process waits for it. The
  // call is said with the library's words for its code, where it may be
  // asked for them.
  if (const Failure failure = job.start(startTimeout(environment), err)) {
    return callFailure(failure.call, failure.code);
  }
  // Every process of a job that fell apart says so: each is a job of its
  // own, and each would report its own agreement.
  if (Failure failure = checkWholeJob(environment)) {
    return failure.kind == FailureKind::CALL ? callFailure(failure.call, failure.code) : failure;
  }
  char host[HOST_NAME_SIZE];
  if (MpiJob::hostName(host) || host[0] == '\0') std::strcpy(host, "(unknown host)");
  ProcessReadings readings;
  // A failed reading is part of the readings and reported by the first
  // process; only running out of memory keeps this one from taking part.
  if (const Failure failure = readProcess(environment, &readings);
      failure.kind == FailureKind::NO_MEMORY) {
    return abandonJob(job, sink, "out of memory for its readings");
  }
  JobReport report;
  return compareJob(job, readings, host, &report, sink);
}
