#pragma once

// What the recorder asks of MPI between the application's MPI_Init and its
// MPI_Finalize, beside the tool interface (mpit): whether MPI runs, the
// thread level granted, and a job of its own on a copy of the world.

#include "nevi_info/base/error/failure.h"
#include "nevi_info/library/job/job.h"

/// The hooks the wrappers call, defined by the recorder: after the
/// application's MPI_Init or MPI_Init_thread returned, and before the
/// library's own MPI_Finalize runs. Each acts once, however many of the
/// C and Fortran entry points an application's call passes through.
void recordAfterInit();
void recordBeforeFinalize();

/// Whether MPI is initialised and not yet finalised.
bool mpiRunning();
/// The thread level MPI granted the application (MPI_THREAD_*), or -1 when
/// it cannot be asked.
int grantedThreadLevel();

/// The processes of the application's job on a communicator of their own,
/// so that the record's messages never meet the application's. Ending the
/// job is never the recorder's to do: abort does nothing, and the record
/// is given up instead.
class RecordJob final : public Job {
 public:
  RecordJob() = default;
  ~RecordJob() = default;
  RecordJob(const RecordJob&) = delete;
  RecordJob& operator=(const RecordJob&) = delete;
  RecordJob(RecordJob&&) = delete;
  RecordJob& operator=(RecordJob&&) = delete;

  /// Duplicates MPI_COMM_WORLD; every process of the job calls it, from
  /// within the application's MPI_Init, where every process is. Returns the
  /// failed call, or none.
  Failure join();
  /// Frees the copy, before MPI_Finalize.
  void leave();

  int rank() const override { return rank_; }
  int size() const override { return size_; }
  Failure send(int destination, int tag, const unsigned char* bytes, std::size_t size) override;
  Failure receive(int source, int tag, JobMessage* message) override;
  void abort(int /*code*/) override {}

 private:
  MPI_Comm communicator_ = MPI_COMM_NULL;
  int rank_ = 0;
  int size_ = 1;
};
