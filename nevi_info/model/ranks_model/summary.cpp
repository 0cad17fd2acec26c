/*
 * Builds, merges, sends and reads back the record of which ranks on which hosts hold equal
 * readings. A process starts with one host and one cell; merging unites two host lists, renumbers
 * the cells to match and joins runs that now touch. Encoding writes a summary as it stands, while
 * decoding sorts whatever order arrived. Merging and grouping both count on the order that
 * cellBefore defines. Once cells are grouped by digest, addPlaces gathers the places of chosen
 * groups and finishPlaces turns them into counts and texts.
 */
#include "nevi_info/model/ranks_model/summary.h"

#include <algorithm>
#include <cstring>

namespace {

// Host positions stand in for host names here, which works because a summary's hosts are sorted by
// name. The last rank is not compared, so two runs that start together rank as equal.
bool cellBefore(const SummaryCell& a, const SummaryCell& b) {
  if (!(a.digest == b.digest)) return a.digest < b.digest;
  if (a.host != b.host) return a.host < b.host;
  return a.ranks.first < b.ranks.first;
}

// Joins the runs of sorted `cells` that share a digest and a host and touch.
void joinCells(Array<SummaryCell>* cells) {
  std::size_t kept = 0;
  for (const SummaryCell& cell : *cells) {
    if (kept > 0) {
      SummaryCell& last = (*cells)[kept - 1];
      // The sum is done in long long, so a run ending at the largest int does not overflow. Runs
      // 0-1 and 2-2 join to 0-2, since 2 <= 1 + 1; 0-1 and 5-5 stay apart.
      if (last.digest == cell.digest && last.host == cell.host &&
          static_cast<long long>(cell.ranks.first) <= last.ranks.last + 1LL) {
        // The maximum matters when runs overlap: 0-9 followed by 2-3 must stay 0-9.
        last.ranks.last = std::max(last.ranks.last, cell.ranks.last);
        continue;
      }
    }
    (*cells)[kept++] = cell;
  }
  cells->truncate(kept);
}

// The union of two sorted, distinct host lists as one list of `into`'s
// store, and where each host of either list went. Both maps keep order.
bool unionHosts(JobSummary* into, const JobSummary& other, Array<std::uint32_t>* mapInto,
                Array<std::uint32_t>* mapOther) {
  Array<std::uint32_t> merged;
  // These sizes are the most the loop can push, so the pushes below go unchecked.
  if (!merged.reserve(into->hosts.size() + other.hosts.size()) ||
      !mapInto->reserve(into->hosts.size()) || !mapOther->reserve(other.hosts.size())) {
    return false;
  }
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < into->hosts.size() || j < other.hosts.size()) {
    // Once one list is used up the other supplies the rest, and strcmp runs only while both have a
    // host left. With n1,n3 in `into` and n2,n3 in `other`, the result is n1,n2,n3, mapInto is 0,2
    // and mapOther is 1,2.
    const int order = i == into->hosts.size()   ? 1
                      : j == other.hosts.size() ? -1
                                                : std::strcmp(into->hostNames.at(into->hosts[i]),
                                                              other.hostNames.at(other.hosts[j]));
    const auto position = static_cast<std::uint32_t>(merged.size());
    if (order <= 0) {
      merged.push(into->hosts[i++]);
      mapInto->push(position);
      if (order == 0) {
        mapOther->push(position);
        ++j;
      }
    } else {
      std::uint32_t name = 0;
      if (!into->hostNames.add(other.hostNames.at(other.hosts[j++]), &name)) return false;
      merged.push(name);
      mapOther->push(position);
    }
  }
  into->hosts = static_cast<Array<std::uint32_t>&&>(merged);
  return true;
}

// Keeps `sent` in arrival order, repeats included, because the cells that follow name their hosts
// by that index.
bool readHosts(MessageReader* message, JobSummary* summary, Array<std::uint32_t>* sent) {
  std::uint32_t count = 0;
  if (!message->u32(&count)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const char* name = nullptr;
    std::size_t length = 0;
    std::uint32_t position = 0;
    if (!message->text(&name, &length) || !summary->hostNames.add(name, length, &position) ||
        !sent->push(position)) {
      return false;
    }
  }
  return true;
}

// Fields come in the order encodeSummary writes them. The range checks protect later steps:
// sortHosts indexes an array by `host`, and joinCells expects no run to end before it starts.
bool readCell(MessageReader* message, std::size_t hosts, SummaryCell* cell) {
  return message->u64(&cell->digest.high) && message->u64(&cell->digest.low) &&
         message->u32(&cell->host) && message->i32(&cell->ranks.first) &&
         message->i32(&cell->ranks.last) && cell->host < hosts && cell->ranks.first >= 0 &&
         cell->ranks.last >= cell->ranks.first;
}

bool readCells(MessageReader* message, JobSummary* summary, std::size_t hosts) {
  std::uint32_t count = 0;
  if (!message->u32(&count)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    SummaryCell cell{};
    if (!readCell(message, hosts, &cell) || !summary->cells.push(cell)) return false;
  }
  return true;
}

// Sorts the hosts `sent` (in the order they came) and merges names sent
// twice, then renumbers and sorts the cells: a sender's order is not
// trusted.
bool sortHosts(JobSummary* summary, const Array<std::uint32_t>& sent) {
  const TextStore& names = summary->hostNames;
  Array<std::uint32_t> order;
  Array<std::uint32_t> renumbered;
  if (!order.resize(sent.size()) || !renumbered.resize(sent.size())) return false;
  for (std::size_t i = 0; i < sent.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  // Sorts indexes rather than names, so each sent position can still be traced to its new one.
  // Sent n2,n1,n2 gives hosts n1,n2 and renumbered 1,0,1.
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return std::strcmp(names.at(sent[a]), names.at(sent[b])) < 0;
  });
  for (const std::uint32_t index : order) {
    const std::uint32_t name = sent[index];
    const bool repeated =
        !summary->hosts.empty() &&
        std::strcmp(names.at(summary->hosts[summary->hosts.size() - 1]), names.at(name)) == 0;
    if (!repeated && !summary->hosts.push(name)) return false;
    renumbered[index] = static_cast<std::uint32_t>(summary->hosts.size() - 1);
  }
  // Renumbering comes first since cellBefore compares host positions, and joining comes last since
  // it looks at neighbours only.
  for (SummaryCell& cell : summary->cells) cell.host = renumbered[cell.host];
  std::sort(summary->cells.begin(), summary->cells.end(), cellBefore);
  joinCells(&summary->cells);
  return true;
}

}  // namespace

// The cell names host 0, so `summary` must be empty for that position to be right.
bool startSummary(JobSummary* summary, int rank, const char* host, const Digest& digest) {
  std::uint32_t name = 0;
  return summary->hostNames.add(host, &name) && summary->hosts.push(name) &&
         summary->cells.push({digest, 0, {rank, rank}});
}

bool mergeSummary(JobSummary* summary, const JobSummary& other) {
  Array<std::uint32_t> mapInto;
  Array<std::uint32_t> mapOther;
  if (!unionHosts(summary, other, &mapInto, &mapOther)) return false;
  // Renumbering keeps the order of hosts, so both cell lists stay sorted and
  // one pass merges them.
  Array<SummaryCell> merged;
  if (!merged.reserve(summary->cells.size() + other.cells.size())) return false;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < summary->cells.size() || j < other.cells.size()) {
    SummaryCell next{};
    if (j == other.cells.size()) {
      next = summary->cells[i++];
      next.host = mapInto[next.host];
    } else {
      SummaryCell theirs = other.cells[j];
      // Both sides must be in the new numbering before they are compared, as their old positions
      // belong to different lists.
      theirs.host = mapOther[theirs.host];
      SummaryCell ours{};
      if (i < summary->cells.size()) {
        ours = summary->cells[i];
        ours.host = mapInto[ours.host];
      }
      if (i < summary->cells.size() && !cellBefore(theirs, ours)) {
        next = ours;
        ++i;
      } else {
        next = theirs;
        ++j;
      }
    }
    merged.push(next);
  }
  // Runs from the two sides may now be neighbours: 0-1 from one and 2-2 from the other, with one
  // digest on one host, become 0-2.
  joinCells(&merged);
  summary->cells = static_cast<Array<SummaryCell>&&>(merged);
  return true;
}

// Hosts go out in list order, so a cell's `host` is also the index of its name in the message.
bool encodeSummary(const JobSummary& summary, MessageWriter* message) {
  if (!message->u32(static_cast<std::uint32_t>(summary.hosts.size()))) return false;
  for (const std::uint32_t host : summary.hosts) {
    if (!message->text(summary.hostNames.at(host))) return false;
  }
  if (!message->u32(static_cast<std::uint32_t>(summary.cells.size()))) return false;
  for (const SummaryCell& cell : summary.cells) {
    if (!message->u64(cell.digest.high) || !message->u64(cell.digest.low) ||
        !message->u32(cell.host) || !message->u32(static_cast<std::uint32_t>(cell.ranks.first)) ||
        !message->u32(static_cast<std::uint32_t>(cell.ranks.last))) {
      return false;
    }
  }
  return true;
}

bool decodeSummary(const unsigned char* bytes, std::size_t size, JobSummary* summary) {
  MessageReader message(bytes, size);
  Array<std::uint32_t> sent;  // the hosts in the order they were sent
  // The order of these calls matters: cells are checked against the number of hosts sent, leftover
  // bytes are refused, and sorting starts once the host indexes are known to be in range.
  return readHosts(&message, summary, &sent) && readCells(&message, summary, sent.size()) &&
         message.finished() && sortHosts(summary, sent);
}

bool listGroups(const JobSummary& summary, Array<SummaryGroup>* groups) {
  const Array<SummaryCell>& cells = summary.cells;
  for (std::size_t i = 0; i < cells.size();) {
    SummaryGroup group{cells[i].digest, i, i, cells[i].ranks.first};
    // Equal digests lie side by side in sorted cells, so one scan finds the group's end. The first
    // turn looks at cell i itself, so the outer loop moves on by at least one.
    while (group.endCell < cells.size() && cells[group.endCell].digest == group.digest) {
      // Cells are sorted by host before rank, so a group's first cell need not hold its lowest
      // rank. Cells 3-4 on n1 and 0-1 on n2 give 0, not 3.
      group.representative = std::min(group.representative, cells[group.endCell].ranks.first);
      ++group.endCell;
    }
    if (!groups->push(group)) return false;
    i = group.endCell;
  }
  return true;
}

// Appends without removing repeats, so it can be called for several groups before finishPlaces.
bool addPlaces(const JobSummary& summary, const SummaryGroup& group, GroupPlaces* places) {
  for (std::size_t cell = group.firstCell; cell < group.endCell; ++cell) {
    if (!places->ranges.push(summary.cells[cell].ranks) ||
        !places->hosts.push(summary.cells[cell].host)) {
      return false;
    }
  }
  return true;
}

bool finishPlaces(const JobSummary& summary, GroupPlaces* places) {
  coalesceRanges(&places->ranges);
  Array<std::uint32_t>& hosts = places->hosts;
  // A host comes in once per cell, so repeats must go before hosts are counted. Sorted positions
  // also put the names in order.
  std::sort(hosts.begin(), hosts.end());
  hosts.truncate(static_cast<std::size_t>(std::unique(hosts.begin(), hosts.end()) - hosts.begin()));
  Array<const char*> names;
  for (const std::uint32_t host : hosts) {
    if (!names.push(summary.hostNames.at(summary.hosts[host]))) return false;
  }
  // Cleared so that a second call, after more groups were added, writes the texts afresh.
  places->ranks.clear();
  places->hostList.clear();
  places->processes = rankCount(places->ranges);
  places->hostCount = hosts.size();
  return ranksText(places->ranges, &places->ranks) &&
         hostsText(names.data(), names.size(), &places->hostList);
}
