#pragma once

#include <cstdio>

#include "nevi_info/base/error/failure.h"
#include "nevi_info/operations/ranks/gather.h"

/// How long a process waits for MPI_Init_thread, unless
/// NEVI_INFO_START_TIMEOUT (whole seconds, 0 for no limit) says otherwise.
constexpr unsigned DEFAULT_START_TIMEOUT = 300;

/// The job-wide comparison, run by every process of the job (or by one
/// process started without a launcher): initialises MPI, reads this
/// process's readings and host name, compares them across the job, and
/// finalises MPI. The first process hands the job's report to `sink`
/// before any other process may end. Returns the same on every process:
/// FINDINGS when the report holds an error, else none; or what kept this
/// process from taking part: MPI did not start (its launcher then ends the
/// job), the job MPI started is not the launcher's whole job (JOB_APART, on
/// every process), or the JOB failure of a process that cannot go on with the others,
/// which `sink` was told before the job was aborted. A process whose
/// MPI_Init_thread does not return says so on `err` (START_TIMEOUT).
Failure compareRanks(const char* const* environment, JobSink& sink, std::FILE* err);
