/*
 * Combines performance variables within a process and then up a tree of processes to rank 0.
 * addTotal is the one place where readings meet, both for a process's own and for those a child
 * sent. gatherTotals must take in all children before it encodes and sends, because a parent hears
 * from each child once.
 */
#include "nevi_info/operations/recorder/totals.h"

#include <algorithm>
#include <cstring>

#include "nevi_info/operations/ranks/gather.h"

namespace {

// A tag of its own keeps these messages apart from others on the same Job, over which the recorder
// runs compareJob right after.
constexpr int TOTALS_TAG = FIRST_FREE_TAG;

// Copies the bits instead of converting the value, so a fraction such as 0.5 crosses unchanged in
// an integer field.
std::uint64_t bitsOf(double number) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &number, sizeof bits);
  return bits;
}

double numberOf(std::uint64_t bits) {
  double number = 0;
  std::memcpy(&number, &bits, sizeof number);
  return number;
}

// The layout is a count, then for each variable its name, sum, least, greatest and processes.
// mergeMessage reads in this same order, so the two must change together.
bool encodeTotals(const PerformanceTotals& totals, MessageWriter* message) {
  if (!message->u32(static_cast<std::uint32_t>(totals.totals.size()))) return false;
  for (const PerformanceTotal& total : totals.totals) {
    if (!message->text(totals.texts.at(total.name)) || !message->u64(bitsOf(total.sum)) ||
        !message->u64(bitsOf(total.least)) || !message->u64(bitsOf(total.greatest)) ||
        !message->u64(static_cast<std::uint64_t>(total.processes))) {
      return false;
    }
  }
  return true;
}

// Adds the totals of a message to `totals`; false when it is malformed or
// memory ran out.
bool mergeMessage(const JobMessage& message, PerformanceTotals* totals) {
  MessageReader reader(message.bytes.data(), message.bytes.size());
  std::uint32_t count = 0;
  if (!reader.u32(&count)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const char* name = nullptr;
    std::size_t length = 0;
    std::uint64_t sum = 0;
    std::uint64_t least = 0;
    std::uint64_t greatest = 0;
    std::uint64_t processes = 0;
    // An entry exists only because some process read the variable, so a count of zero marks a
    // malformed message.
    if (!reader.text(&name, &length) || !reader.u64(&sum) || !reader.u64(&least) ||
        !reader.u64(&greatest) || !reader.u64(&processes) || processes == 0) {
      return false;
    }
    const PerformanceTotal part{0, numberOf(sum), numberOf(least), numberOf(greatest),
                                static_cast<long long>(processes)};
    // Entries merged before a failure stay in `totals`, which is then incomplete.
    if (!addTotal(totals, name, part)) return false;
  }
  return true;
}

Failure messageFailure(const char* what) { return makeFailure(FailureKind::JOB, what); }

}  // namespace

// Matches by text, since each process numbers its names in its own store. Merging sum 3, least 1,
// greatest 2 of 2 processes with a single reading of 5 gives 8, 1, 5 and 3.
bool addTotal(PerformanceTotals* totals, const char* name, const PerformanceTotal& part) {
  for (PerformanceTotal& total : totals->totals) {
    if (std::strcmp(totals->texts.at(total.name), name) != 0) continue;
    total.sum += part.sum;
    total.least = std::min(total.least, part.least);
    total.greatest = std::max(total.greatest, part.greatest);
    total.processes += part.processes;
    return true;
  }
  PerformanceTotal total = part;
  // The name's position must be stored in `total` before push takes it; the one in `part` means
  // nothing here.
  return totals->texts.add(name, &total.name) && totals->totals.push(total);
}

Failure gatherTotals(Job& job, PerformanceTotals* totals) {
  Array<int> children;
  if (!treeChildren(job.rank(), job.size(), &children)) return messageFailure("out of memory");
  JobMessage message;
  // Taking children in list order, not as they arrive, keeps the order of variables and of
  // floating-point additions repeatable.
  for (const int child : children) {
    if (Failure failure = job.receive(child, TOTALS_TAG, &message)) return failure;
    if (!mergeMessage(message, totals)) {
      return messageFailure("received malformed performance variables");
    }
  }
  // Rank 0 has no parent and keeps the result; a job of one process ends here without a message.
  if (job.rank() == 0) return Failure();
  MessageWriter up;
  if (!encodeTotals(*totals, &up)) return messageFailure("out of memory");
  return job.send(treeParent(job.rank()), TOTALS_TAG, up.data(), up.size());
}
