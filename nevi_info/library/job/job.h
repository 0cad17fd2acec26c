#pragma once

// The calls between the processes of a job. `MpiJob` is the only code that
// makes them (MPI_Init_thread, MPI_Comm_rank and _size,
// MPI_Get_processor_name, point-to-point sends and receives, MPI_Abort,
// MPI_Finalize); the comparison talks to the `Job` interface, so the tests
// run it over processes held in memory.

#include <mpi.h>

#include <cstddef>
#include <cstdio>

#include "nevi_info/base/error/failure.h"
#include "nevi_info/base/memory/array.h"

constexpr int ANY_SOURCE = -1;
constexpr int ANY_TAG = -1;

/// A message received, with the process that sent it and its tag.
struct JobMessage {
  Array<unsigned char> bytes;
  int source = 0;
  int tag = 0;
};

/// The processes of one job, as one of them sees them. Only point-to-point
/// messages: the collective operations run the algorithms each process was
/// told to use, and processes told different ones can hang.
class Job {
 public:
  virtual int rank() const = 0;
  virtual int size() const = 0;
  /// Sends `size` bytes to process `destination`. Returns the failed call,
  /// or none.
  virtual Failure send(int destination, int tag, const unsigned char* bytes, std::size_t size) = 0;
  /// Waits for the next message from `source` (or ANY_SOURCE) with `tag`
  /// (or ANY_TAG). Returns the failed call, or none.
  virtual Failure receive(int source, int tag, JobMessage* message) = 0;
  /// Ends every process of the job with `code`: what one process cannot do
  /// leaves the others waiting for it otherwise.
  virtual void abort(int code) = 0;

 protected:
  Job() = default;
  // Jobs live on the stack of the run; a virtual destructor would pull in
  // the C++ runtime.
  ~Job() = default;
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;
  Job(Job&&) = delete;
  Job& operator=(Job&&) = delete;
};

/// A point-to-point message of `size` bytes to `destination` on
/// `communicator`, and the next one from `source` (or ANY_SOURCE) with `tag`
/// (or ANY_TAG), as every job over MPI sends and receives them. Return the
/// failed call, or none.
Failure sendOn(MPI_Comm communicator, int destination, int tag, const unsigned char* bytes,
               std::size_t size);
Failure receiveOn(MPI_Comm communicator, int source, int tag, JobMessage* message);

/// MPI_Init and MPI_Finalize, as a program of one process calls them, and
/// `between(context)` when MPI_Init returned: whether the library starts
/// with the settings this process holds, and what it holds then (the
/// MPI_Init trial of the check). Returns 0, or the error of the call that
/// failed with its name in `*failedCall`; most libraries end the process
/// themselves instead, with their reasons on standard error.
int initialiseAndFinalise(const char** failedCall, void (*between)(void*), void* context);

/// MPI_Init, one message each way between the two processes of the job
/// this process was started in, and MPI_Finalize: whether a job of two
/// processes communicates with the settings this process holds (the
/// check's trial between processes). Returns 0, or the error of the call
/// that failed with its name in `*failedCall` (MPI_Comm_size when the job
/// is not of two processes); most libraries end the job themselves
/// instead, with their reasons on standard error.
int exchangeInPair(const char** failedCall);

/// Whether MPI's job holds every process that the launcher which started
/// this one announced (`worldSize` is MPI_COMM_WORLD's size, `libraryVersion`
/// the library's version text). Started by the launcher of another MPI
/// library, or by srun with a plugin the library cannot join, each process
/// is a job of its own, and a comparison or record of it would pass for the
/// whole job's. Returns none, or the JOB_APART failure that says which entry
/// announced what and how to start this library's processes.
Failure wholeJobFailure(const char* const* environment, int worldSize, const char* libraryVersion);

/// wholeJobFailure for this process, whose MPI has been initialised: the
/// check that everything which starts MPI makes on every process before it
/// relies on the job, and then says the failure it returns on standard error
/// and ends with a status other than 0. MPI is asked for the job's size and
/// the library's version only when a launcher announced a size. Returns none,
/// JOB_APART, or the failed call.
Failure checkWholeJob(const char* const* environment);

/// Room for a host name, terminator included.
constexpr int HOST_NAME_SIZE = 256;

/// This process's part of the MPI job it was started in (alone, when no
/// launcher started it): `start` initialises MPI, the destructor finalises
/// it on every path once it started.
class MpiJob final : public Job {
 public:
  MpiJob() = default;
  ~MpiJob();
  MpiJob(const MpiJob&) = delete;
  MpiJob& operator=(const MpiJob&) = delete;
  MpiJob(MpiJob&&) = delete;
  MpiJob& operator=(MpiJob&&) = delete;

  /// Initialises MPI (MPI_Init_thread, one thread) and learns this
  /// process's rank and the job's size. Returns the failed call (its code
  /// only: the library's words for it are asked where that is known to be
  /// safe), or none. When MPI_Init_thread has not returned after
  /// `timeoutSeconds` (0: no limit), the process says so (START_TIMEOUT) on
  /// `err` and ends with status 1: MPICH's launcher leaves the other
  /// processes waiting in MPI_Init for ever when one process's MPI_Init
  /// fails, and only their ending ends the job.
  Failure start(unsigned timeoutSeconds, std::FILE* err);
  /// The name of the host this process runs on (MPI_Get_processor_name),
  /// into `name` (HOST_NAME_SIZE bytes, always terminated; empty when the
  /// call failed). Returns the failed call, or none.
  static Failure hostName(char* name);

  int rank() const override { return rank_; }
  int size() const override { return size_; }
  Failure send(int destination, int tag, const unsigned char* bytes, std::size_t size) override;
  Failure receive(int source, int tag, JobMessage* message) override;
  void abort(int code) override;

 private:
  bool started_ = false;
  int rank_ = 0;
  int size_ = 1;
};
