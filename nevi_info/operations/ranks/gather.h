#pragma once

#include "nevi_info/base/error/failure.h"
#include "nevi_info/library/job/job.h"
#include "nevi_info/model/ranks_model/readings.h"
#include "nevi_info/model/ranks_model/report.h"

/// Where one process's part of the comparison goes.
class JobSink {
 public:
  /// On the first process: the job's report and the readings it was made
  /// of, handed over before the status goes down the tree, so that no
  /// process ends before they are printed: Open MPI's launcher ends the
  /// whole job as soon as one process ends with a status other than 0.
  /// Both are valid until the call returns.
  virtual void publish(const JobReport& report, const JobReadings& job) = 0;
  /// Why this process cannot go on with the others (kind JOB); the job is
  /// aborted right after, from this process, since no caller would be left
  /// to say it.
  virtual void fail(const Failure& failure) = 0;

 protected:
  JobSink() = default;
  // Sinks live on the stack of the run and are never deleted through this
  // interface; a virtual destructor would pull in the C++ runtime.
  ~JobSink() = default;
  JobSink(const JobSink&) = delete;
  JobSink& operator=(const JobSink&) = delete;
  JobSink(JobSink&&) = delete;
  JobSink& operator=(JobSink&&) = delete;
};

/// The binomial tree that the comparison's messages travel along: the
/// parent of `rank` (0 has none: it is its own), and its children, added to
/// `children` (false when memory ran out).
int treeParent(int rank);
bool treeChildren(int rank, int size, Array<int>* children);

/// The comparison's messages use tags below this one; others that travel
/// the same communicator use it and those above.
constexpr int FIRST_FREE_TAG = 16;

/// Tells `sink` that this process cannot go on (`what`, with the failed
/// call's `cause` when there is one) and aborts `job` with the call's code,
/// else 1. Returns the failure told.
Failure abandonJob(Job& job, JobSink& sink, const char* what, const Failure& cause = Failure());

/// Compares this process's `readings` with those of every other process of
/// `job`; every process calls it. Digests travel to the first process along
/// a binomial tree of point-to-point messages, each process merging its
/// subtree's summary; the first process then asks one process of each
/// distinct digest for its readings, fills `report`, hands it to `sink`,
/// and sends the job's status back down the tree. Returns that status on
/// every process (FINDINGS when the report holds an error, else none), or
/// the JOB failure that kept this process from finishing the comparison,
/// after abandonJob told it and aborted the job.
Failure compareJob(Job& job, const ProcessReadings& readings, const char* host, JobReport* report,
                   JobSink& sink);
