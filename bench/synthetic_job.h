#pragma once

// A large job made up in memory, for the merge of the job-wide comparison
// at the scale of the largest machines: its processes' summaries are merged
// along the same binomial tree as the processes merge them, each passed
// through its message, and the first process's readings compared with those
// of one process per distinct digest.

#include <mpi.h>

#include <cstdio>

#include "nevi_info/model/ranks_model/report.h"
#include "nevi_info/model/ranks_model/summary.h"

namespace synthetic {

struct Shape {
  int processes;
  int hosts;      // consecutive ranks share a host
  int variables;  // each process's readings
};

// The three distinct readings of the job: most hosts hold the first; the
// last 8% of the hosts hold an equality-scoped variable set otherwise
// (and the setting that did it), the last 2% a local variable.
inline int groupOfHost(const Shape& shape, int host) {
  if (host < shape.hosts * 90 / 100) return 0;
  if (host < shape.hosts * 98 / 100) return 1;
  return 2;
}

inline int hostOfRank(const Shape& shape, int rank) {
  return static_cast<int>(static_cast<long long>(rank) * shape.hosts / shape.processes);
}

inline bool readingsOfGroup(const Shape& shape, int group, ProcessReadings* readings) {
  if (!startReadings(readings, "Fake MPI 1.0", "")) return false;
  for (int v = 0; v < shape.variables; ++v) {
    char name[32];
    char value[32];
    std::snprintf(name, sizeof name, "variable_%05d", v);
    std::snprintf(value, sizeof value, "%d", v % 7);
    if (v == 10 && group == 1) std::snprintf(value, sizeof value, "changed");
    if (v == 11 && group == 2) std::snprintf(value, sizeof value, "local");
    const int scope = v == 11 ? MPI_T_SCOPE_LOCAL : MPI_T_SCOPE_ALL_EQ;
    if (!addVariable(readings, name, scope, 0, value)) return false;
  }
  if (!addSetting(readings, "SETTING_A", 9, "1")) return false;
  if (group == 1 && !addSetting(readings, "SETTING_B", 9, "changed")) return false;
  sortReadings(readings);
  return true;
}

inline bool digestOfGroup(const Shape& shape, int group, Digest* digest) {
  ProcessReadings readings;
  MessageWriter message;
  if (!readingsOfGroup(shape, group, &readings) || !encodeReadings(readings, &message)) {
    return false;
  }
  *digest = digestOf(message.data(), message.size());
  return true;
}

// The summary of the subtree of `rank`, as that process sends it.
inline bool subtreeSummary(const Shape& shape, const Digest* digests, int rank,
                           JobSummary* summary) {
  char host[32];
  const int hostIndex = hostOfRank(shape, rank);
  std::snprintf(host, sizeof host, "node%04d", hostIndex);
  if (!startSummary(summary, rank, host, digests[groupOfHost(shape, hostIndex)])) return false;
  for (long long mask = 1; mask < shape.processes; mask <<= 1) {
    if ((rank & mask) != 0) break;
    if (rank + mask >= shape.processes) continue;
    JobSummary child;
    MessageWriter message;
    JobSummary received;
    if (!subtreeSummary(shape, digests, static_cast<int>(rank + mask), &child) ||
        !encodeSummary(child, &message) ||
        !decodeSummary(message.data(), message.size(), &received) ||
        !mergeSummary(summary, received)) {
      return false;
    }
  }
  return true;
}

/// The whole job as its first process holds it once merged: the summary,
/// its groups, and for each group the readings its representative sends.
struct MergedJob {
  JobSummary summary;
  Array<SummaryGroup> groups;
  ProcessReadings readings[3];
  const ProcessReadings* pointers[3] = {};

  JobReadings view() const { return JobReadings{&summary, &groups, pointers}; }
};

inline bool mergeJobOfShape(const Shape& shape, MergedJob* job) {
  Digest digests[3];
  for (int g = 0; g < 3; ++g) {
    if (!digestOfGroup(shape, g, &digests[g])) return false;
  }
  if (!subtreeSummary(shape, digests, 0, &job->summary)) return false;
  if (!listGroups(job->summary, &job->groups) || job->groups.size() > 3) return false;
  for (std::size_t g = 0; g < job->groups.size(); ++g) {
    const int group = groupOfHost(shape, hostOfRank(shape, job->groups[g].representative));
    if (!readingsOfGroup(shape, group, &job->readings[g])) return false;
    job->pointers[g] = &job->readings[g];
  }
  return true;
}

/// Merges the whole job and compares its groups into `report`.
inline bool compareJobOfShape(const Shape& shape, JobReport* report) {
  MergedJob job;
  return mergeJobOfShape(shape, &job) &&
         compareGroups(job.summary, job.groups, job.pointers, report);
}

}  // namespace synthetic
