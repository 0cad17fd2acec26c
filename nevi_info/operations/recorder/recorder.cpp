#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "nevi_info/model/variables/identity.h"
#include "nevi_info/library/mpit/mpit.h"
#include "nevi_info/library/mpit/session.h"
#include "nevi_info/output/printers/job_snapshot.h"
#include "nevi_info/library/preload/world.h"
#include "nevi_info/operations/ranks/gather.h"
#include "nevi_info/operations/ranks/local.h"
#include "nevi_info/operations/recorder/summary.h"

namespace {

// Everything the recorder holds from the application's MPI_Init to its
// MPI_Finalize. The tool session is built in place when the record starts
// and ended before the library's MPI_Finalize: Open MPI dies when the
// interface is closed after it.
struct Record {
  bool started = false;
  bool finished = false;
  bool off = false;  // the record was given up; the application goes on
  int threadLevel = -1;
  char host[HOST_NAME_SIZE] = "";
  RecordJob job;
  alignas(ToolSession) unsigned char tool[sizeof(ToolSession)];
  bool toolOpen = false;
  PerformanceSession session;
  ProcessReadings readings;
};

// Built when the library is loaded: a static inside a function would need
// the C++ runtime's guard. The wrappers' hooks, which take no argument, are
// its only users.
Record recordState;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

Record& record() { return recordState; }

// One line of the recorder's own, which never ends the application.
void say(const char* what) {
  std::fprintf(stderr, "nevi_info: record: process %d: %s\n", record().job.rank(), what);
}

void sayFailure(const char* what, const Failure& failure) {
  std::fprintf(stderr, "nevi_info: record: process %d: %s", record().job.rank(), what);
  if (failure.call != nullptr) {
    std::fprintf(stderr, ": %s failed with error %d", failure.call, failure.code);
  }
  std::fputc('\n', stderr);
}

void sayUnfinished() {
  const Record& state = record();
  if (state.started && !state.finished) {
    say("the application ended without MPI_Finalize: no record of its job was written");
  }
}

void closeTool(Record& state) {
  state.session.close();
  if (state.toolOpen) reinterpret_cast<ToolSession*>(state.tool)->~ToolSession();
  state.toolOpen = false;
}

// The job's name in the record's file name: the batch system's job and step
// under Slurm, Open MPI's job under its launcher, else the first process's
// id (MPICH's launcher names no job).
void jobName(char* name, std::size_t size) {
  const char* slurmJob = std::getenv("SLURM_JOB_ID");
  const char* slurmStep = std::getenv("SLURM_STEP_ID");
  const char* openMpiJob = std::getenv("OMPI_MCA_ess_base_jobid");
  if (slurmJob != nullptr && slurmStep != nullptr) {
    std::snprintf(name, size, "%s.%s", slurmJob, slurmStep);
  } else if (slurmJob != nullptr) {
    std::snprintf(name, size, "%s", slurmJob);
  } else if (openMpiJob != nullptr) {
    std::snprintf(name, size, "%s", openMpiJob);
  } else {
    std::snprintf(name, size, "%ld", static_cast<long>(getpid()));
  }
}


void recordMembers(JsonWriter& json, void* context) {
  writeRecordMember(json, *static_cast<const RecordFacts*>(context));
}

// The first process: the job snapshot to its file, then the summary.
class RecordSink final : public JobSink {
 public:
  explicit RecordSink(RecordFacts* facts) : facts_(facts) {}

  void publish(const JobReport& report, const JobReadings& job) override {
    char path[4096];
    if (const char* named = std::getenv("NEVI_INFO_RECORD"); named != nullptr && named[0] != 0) {
      std::snprintf(path, sizeof path, "%s", named);
    } else {
      char name[128];
      jobName(name, sizeof name);
      std::snprintf(path, sizeof path, "nevi_info-record.%s.json", name);
    }
    facts_->path = writeRecord(path, job) ? path : nullptr;
    writeSummary(stderr, report, *facts_);
  }
  void fail(const Failure& failure) override { sayFailure(failure.what, failure); }

 private:
  bool writeRecord(const char* path, const JobReadings& job) {
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr) {
      std::fprintf(stderr, "nevi_info: record: cannot write %s: %s\n", path,
                   std::strerror(errno));
      return false;
    }
    LibraryIdentity identity;
    static_cast<void>(readIdentity(&identity));
    char standard[16];
    JobSnapshotPlace place;
    place.mpiVersion = standardText(identity, standard, sizeof standard);
    place.more = recordMembers;
    place.context = facts_;
    const bool written = writeJobSnapshot(file, job, place);
    if (std::fclose(file) != 0 || !written) {
      std::fprintf(stderr, "nevi_info: record: cannot write %s\n", path);
      return false;
    }
    return true;
  }

  RecordFacts* facts_;
};

// This process's performance variables as totals of one process.
bool readTotals(const PerformanceSession& session, PerformanceTotals* totals) {
  const Array<SessionVariable>& variables = session.variables();
  for (std::size_t i = 0; i < variables.size(); ++i) {
    double value = 0;
    if (!session.read(i, &value)) continue;
    if (!addTotal(totals, variables[i].name, PerformanceTotal{0, value, value, value, 1})) {
      return false;
    }
  }
  return true;
}

}  // namespace

void recordAfterInit() {
  Record& state = record();
  if (state.started || !mpiRunning()) return;
  state.started = true;
  std::atexit(sayUnfinished);
  // In a job that fell apart every process is a job of its own, and each
  // would record itself as the whole job.
  if (const Failure failure = checkWholeJob(environ)) {
    state.off = true;
    if (failure.kind == FailureKind::JOB_APART) {
      writeFailure(stderr, failure);
      std::fputs(" (no record is written)\n", stderr);
    } else {
      sayFailure("no record: the job's size is unknown", failure);
    }
    return;
  }
  if (const Failure failure = state.job.join()) {
    state.off = true;
    sayFailure("no record: cannot copy MPI_COMM_WORLD", failure);
    return;
  }
  state.threadLevel = grantedThreadLevel();
  new (state.tool) ToolSession();
  state.toolOpen = true;
  if (MpiJob::hostName(state.host) || state.host[0] == '\0') {
    std::strcpy(state.host, "(unknown host)");
  }
  // A failed reading is part of the readings and written into the record;
  // only running out of memory leaves this process without one.
  if (readProcess(environ, &state.readings).kind == FailureKind::NO_MEMORY) {
    say("out of memory for its readings");
  }
  if (const Failure failure = state.session.open(MPI_COMM_WORLD)) {
    sayFailure("no performance variables", failure);
  }
}

void recordBeforeFinalize() {
  Record& state = record();
  if (!state.started || state.finished) return;
  state.finished = true;
  if (state.off) return;
  PerformanceTotals totals;
  if (!readTotals(state.session, &totals)) say("out of memory for its performance variables");
  if (const Failure failure = gatherTotals(state.job, &totals)) {
    sayFailure("no record: the performance variables were not gathered", failure);
  } else {
    RecordFacts facts;
    facts.threadLevel = state.threadLevel;
    facts.totals = &totals;
    facts.own = &state.readings;
    RecordSink sink(&facts);
    JobReport report;
    static_cast<void>(compareJob(state.job, state.readings, state.host, &report, sink));
  }
  closeTool(state);
  state.job.leave();
}
