#pragma once

// The performance variables of a job: each variable's readings summed over
// the processes that read it, with the least and the greatest of them.

#include <cstddef>
#include <cstdint>

#include "nevi_info/base/error/failure.h"
#include "nevi_info/library/job/job.h"
#include "nevi_info/base/memory/array.h"

struct PerformanceTotal {
  std::uint32_t name;  // a position in the totals' texts
  double sum;
  double least;
  double greatest;
  long long processes;
};

/// Variables in the order the first of their processes read them.
struct PerformanceTotals {
  TextStore texts;
  Array<PerformanceTotal> totals;
};

/// Adds `part.processes` readings of variable `name` (their sum, least and
/// greatest) to `totals`. False when memory ran out.
bool addTotal(PerformanceTotals* totals, const char* name, const PerformanceTotal& part);

/// Brings every process's totals of `job` into its first process's, along
/// the comparison's tree of point-to-point messages: each process merges
/// its subtree's and sends them to its parent. On the first process
/// `totals` then holds the job's. Returns the failed call or message, or
/// none.
Failure gatherTotals(Job& job, PerformanceTotals* totals);
