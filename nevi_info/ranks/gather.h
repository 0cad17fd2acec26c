#pragma once

#include <cstdio>

#include "nevi_info/job/job.h"
#include "nevi_info/ranks_model/readings.h"
#include "nevi_info/ranks_model/report.h"

/// Compares this process's `readings` with those of every other process of
/// `job`; every process calls it. Digests travel to the first process along
/// a binomial tree of point-to-point messages, each process merging its
/// subtree's summary; the first process then asks one process of each
/// distinct digest for its readings, fills `report`, and sends the job's
/// status back down the tree. Returns that status on every process (0, or 1
/// when the report holds an error), or -1 when the comparison could not be
/// done: why is named on `err` and the job is aborted. On the first process
/// `publish` (when not null) is handed the report before the status goes
/// down the tree, so that no process ends before the report is printed:
/// Open MPI's launcher ends the whole job as soon as one process ends with
/// a status other than 0.
using PublishReport = void (*)(void* context, const JobReport& report);
int compareJob(Job& job, const ProcessReadings& readings, const char* host, JobReport* report,
               std::FILE* err, PublishReport publish = nullptr, void* context = nullptr);
