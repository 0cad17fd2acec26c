/*
 * Compares the job size the launcher announced in the environment with the number of processes MPI
 * holds, and turns a smaller world into a failure that says how to start the job.
 */
#include <cstdio>

#include "nevi_info/library/job/job.h"
#include "nevi_info/family/settings/environment.h"

Failure wholeJobFailure(const char* const* environment, int worldSize, const char* libraryVersion) {
  AnnouncedSize announced{};
  // Only a shortfall fails: PMI_SIZE=2 with a world of 3 gives the empty Failure.
  if (!announcedJobSize(environment, &announced) || announced.size <= worldSize) return Failure();
  Failure failure = makeFailure(FailureKind::JOB_APART, announced.name, announced.size);
  failure.expected = worldSize;
  const FamilyLauncher launcher = familyLauncher(familyOfVersion(libraryVersion));
  failure.subject = launcher.library;
  if (launcher.library == nullptr) {
    std::snprintf(failure.text, sizeof failure.text, "start it with that library's own launcher");
  } else {
    std::snprintf(failure.text, sizeof failure.text,
                  "start it with %s's own launcher (%s), or with srun --mpi=%s", launcher.library,
                  launcher.launcher, launcher.srunPlugin);
  }
  return failure;
}
