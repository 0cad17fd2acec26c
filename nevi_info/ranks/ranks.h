#pragma once

#include <cstdio>

#include "nevi_info/ranks/report.h"

/// The job-wide comparison, run by every process of the job (or by one
/// process started without a launcher): initialises MPI, reads this
/// process's readings and host name, compares them across the job, and
/// finalises MPI. On the first process `report` is filled and `*first` set.
/// Returns the job's status on every process: 0, 1 when the report holds an
/// error, or the error that kept this process from taking part (the job is
/// then aborted, or its launcher ends it).
int compareRanks(const char* const* environment, JobReport* report, bool* first,
                 std::FILE* err);
