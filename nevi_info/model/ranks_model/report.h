#pragma once

// What the comparison of a job's processes found, as the printers show it:
// one finding per thing that differs, each with its distinct values and the
// processes that hold them, and the job's counts.

#include <cstddef>
#include <cstdint>

#include "nevi_info/base/memory/array.h"
#include "nevi_info/model/ranks_model/readings.h"
#include "nevi_info/model/ranks_model/summary.h"

enum class FindingKind {
  LIBRARY,   // the library's version line
  FAILURE,   // what some processes could not read
  VARIABLE,  // a control variable's value
  SETTING,   // an environment setting of a control variable
};

/// ERROR makes the job's status 1. A NOTE is a difference the library
/// allows; a CAUSE is a setting present or different on some processes
/// only, listed as what likely made the differences above it.
enum class Severity { ERROR, NOTE, CAUSE };

/// One distinct value of a finding and the processes that hold it. Texts
/// are positions in the report's texts.
struct ValueHolders {
  std::uint32_t value;
  bool absent;          // the variable is not declared, or the setting not set
  std::uint32_t ranks;  // "0-3,8"
  std::uint32_t hosts;  // "node[01-04],login"
  long long processes;
  std::size_t hostCount;
};

struct Finding {
  FindingKind kind;
  Severity severity;
  std::uint32_t name;  // the variable or setting; empty for the library and failures
  int scope;           // MPI_T_SCOPE_* of a variable
  std::size_t firstHolder;
  std::size_t holderCount;
};

/// The whole job's findings: the library first, then failures, variables
/// by name and settings by name.
struct JobReport {
  TextStore texts;
  Array<Finding> findings;
  Array<ValueHolders> holders;
  long long processes = 0;
  std::size_t hosts = 0;
  std::size_t groups = 0;     // processes grouped by equal readings
  std::size_t variables = 0;  // names compared
  std::size_t unstable = 0;   // names whose values are unstable, not compared
  std::size_t settings = 0;   // setting names
  std::size_t libraries = 0;  // distinct version lines
  std::uint32_t library = 0;  // the first process's version line
  int errors = 0;
  int notes = 0;
  int causes = 0;
};

/// Compares the readings of a job's groups: `readings[i]` speaks for
/// `groups[i]` of `summary`. False when memory ran out.
bool compareGroups(const JobSummary& summary, const Array<SummaryGroup>& groups,
                   const ProcessReadings* const* readings, JobReport* report);

/// The job's exit status: 1 when anything must be equal and is not.
inline int reportStatus(const JobReport& report) { return report.errors > 0 ? 1 : 0; }
