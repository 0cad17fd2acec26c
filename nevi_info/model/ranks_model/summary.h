#pragma once

// Which processes of a job hold which readings, as it travels up the tree of
// processes: digests, hosts and rank ranges, never the readings themselves.
// Its size grows with the hosts and with the runs of ranks that share a
// digest on one host, not with the variables.

#include <cstddef>
#include <cstdint>

#include "nevi_info/base/memory/array.h"
#include "nevi_info/model/ranks_model/ranges.h"
#include "nevi_info/model/ranks_model/readings.h"

/// Processes of one digest on one host, a run of consecutive ranks.
struct SummaryCell {
  Digest digest;
  std::uint32_t host;  // position in the summary's hosts
  RankRange ranks;
};

/// Part of a job, or all of it. Hosts are sorted by name and distinct;
/// cells are sorted by digest, host and first rank, and runs that touch are
/// joined.
struct JobSummary {
  TextStore hostNames;
  Array<std::uint32_t> hosts;  // positions in hostNames
  Array<SummaryCell> cells;
};

/// A summary of the one process `rank` on `host`.
bool startSummary(JobSummary* summary, int rank, const char* host, const Digest& digest);
/// Adds the processes of `other` to `summary`.
bool mergeSummary(JobSummary* summary, const JobSummary& other);

bool encodeSummary(const JobSummary& summary, MessageWriter* message);
/// Reads a message of encodeSummary into an empty `summary`, in any order
/// the sender wrote it; false when it is malformed or memory ran out.
bool decodeSummary(const unsigned char* bytes, std::size_t size, JobSummary* summary);

/// The processes of one distinct digest: the cells from `firstCell` up to
/// `endCell`, and the lowest of their ranks, which speaks for them.
struct SummaryGroup {
  Digest digest;
  std::size_t firstCell;
  std::size_t endCell;
  int representative;
};
bool listGroups(const JobSummary& summary, Array<SummaryGroup>* groups);

/// Where some groups' processes run, gathered group by group: their runs
/// of ranks and their hosts, then as texts ("0-3,8", "node[01-04]") and
/// counts.
struct GroupPlaces {
  Array<RankRange> ranges;
  Array<std::uint32_t> hosts;  // positions in the summary's hosts
  Array<char> ranks;           // written by finishPlaces
  Array<char> hostList;
  long long processes = 0;
  std::size_t hostCount = 0;
};
bool addPlaces(const JobSummary& summary, const SummaryGroup& group, GroupPlaces* places);
bool finishPlaces(const JobSummary& summary, GroupPlaces* places);

/// A whole job as its first process holds it once the summaries merged:
/// who holds what, and for each group the readings of one of its
/// processes, which speak for all of them.
struct JobReadings {
  const JobSummary* summary = nullptr;
  const Array<SummaryGroup>* groups = nullptr;
  const ProcessReadings* const* readings = nullptr;  // one for each group, in their order
};
