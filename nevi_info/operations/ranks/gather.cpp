#include "nevi_info/operations/ranks/gather.h"

#include <cstdlib>
#include <new>

#include "nevi_info/model/ranks_model/summary.h"

namespace {

enum Tag { SUMMARY_TAG = 1, REQUEST_TAG, READINGS_TAG, STATUS_TAG };
static_assert(STATUS_TAG < FIRST_FREE_TAG);

// The readings of each group, built in place: ProcessReadings is not a
// plain value, and the program has no operator new to make an array of it.
class GroupReadings {
 public:
  explicit GroupReadings(std::size_t count)
      : items_(static_cast<ProcessReadings*>(std::calloc(count + 1, sizeof(ProcessReadings)))),
        count_(items_ != nullptr ? count : 0) {
    for (std::size_t i = 0; i < count_; ++i) new (&items_[i]) ProcessReadings();
  }
  ~GroupReadings() {
    for (std::size_t i = 0; i < count_; ++i) items_[i].~ProcessReadings();
    std::free(items_);
  }
  GroupReadings(const GroupReadings&) = delete;
  GroupReadings& operator=(const GroupReadings&) = delete;
  GroupReadings(GroupReadings&&) = delete;
  GroupReadings& operator=(GroupReadings&&) = delete;

  bool ready() const { return items_ != nullptr; }
  ProcessReadings& operator[](std::size_t index) { return items_[index]; }

 private:
  ProcessReadings* items_;
  std::size_t count_;
};

// The job's status as the byte that goes down the tree: 1 when the report
// holds an error.
Failure statusOf(unsigned char byte) {
  return byte != 0 ? makeFailure(FailureKind::FINDINGS) : Failure();
}

Failure sendStatus(Job& job, JobSink& sink, const Array<int>& children, unsigned char status) {
  for (const int child : children) {
    if (Failure failure = job.send(child, STATUS_TAG, &status, 1)) {
      return abandonJob(job, sink, "cannot send the job's status", failure);
    }
  }
  return statusOf(status);
}

// Every process but the first: answers the first process's request for its
// readings, if it comes, until the job's status arrives from the parent.
Failure awaitStatus(Job& job, JobSink& sink, const MessageWriter& own, const Array<int>& children) {
  JobMessage message;
  for (;;) {
    if (Failure failure = job.receive(ANY_SOURCE, ANY_TAG, &message)) {
      return abandonJob(job, sink, "cannot receive", failure);
    }
    if (message.tag == REQUEST_TAG && message.source == 0) {
      if (Failure failure = job.send(0, READINGS_TAG, own.data(), own.size())) {
        return abandonJob(job, sink, "cannot send its readings", failure);
      }
    } else if (message.tag == STATUS_TAG && message.source == treeParent(job.rank()) &&
               message.bytes.size() == 1 && message.bytes[0] <= 1) {
      return sendStatus(job, sink, children, message.bytes[0]);
    } else {
      return abandonJob(job, sink, "received a message it did not expect");
    }
  }
}

// The first process: gathers one process's readings per digest, compares
// them, and hands the report and the readings to `sink`.
Failure compareGroupsOfJob(Job& job, JobSink& sink, const MessageWriter& own,
                           const JobSummary& summary, JobReport* report) {
  Array<SummaryGroup> groups;
  if (!listGroups(summary, &groups)) return abandonJob(job, sink, "out of memory");
  GroupReadings readings(groups.size());
  Array<const ProcessReadings*> pointers;
  if (!readings.ready()) return abandonJob(job, sink, "out of memory");
  std::size_t asked = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (!pointers.push(&readings[g])) return abandonJob(job, sink, "out of memory");
    if (groups[g].representative == 0) {
      if (!decodeReadings(own.data(), own.size(), &readings[g])) {
        return abandonJob(job, sink, "out of memory");
      }
      continue;
    }
    if (Failure failure = job.send(groups[g].representative, REQUEST_TAG, nullptr, 0)) {
      return abandonJob(job, sink, "cannot ask for readings", failure);
    }
    ++asked;
  }
  JobMessage message;
  for (std::size_t answered = 0; answered < asked; ++answered) {
    if (Failure failure = job.receive(ANY_SOURCE, READINGS_TAG, &message)) {
      return abandonJob(job, sink, "cannot receive readings", failure);
    }
    std::size_t g = 0;
    while (g < groups.size() && groups[g].representative != message.source) ++g;
    // A reply must come from a process asked, once, and hold what its
    // digest promised.
    if (g == groups.size() || readings[g].texts.size() != 0 ||
        !(digestOf(message.bytes.data(), message.bytes.size()) == groups[g].digest) ||
        !decodeReadings(message.bytes.data(), message.bytes.size(), &readings[g])) {
      return abandonJob(job, sink, "received readings that do not match their digest");
    }
  }
  if (!compareGroups(summary, groups, pointers.data(), report)) {
    return abandonJob(job, sink, "out of memory");
  }
  sink.publish(*report, JobReadings{&summary, &groups, pointers.data()});
  return Failure();
}

}  // namespace

// The subtree of rank r holds the ranks from r up to the next multiple of
// its lowest set bit, so summaries merge runs of consecutive ranks.
int treeParent(int rank) { return rank & (rank - 1); }

bool treeChildren(int rank, int size, Array<int>* children) {
  for (long long mask = 1; mask < size; mask <<= 1) {
    if ((rank & mask) != 0) break;
    if (rank + mask < size && !children->push(static_cast<int>(rank + mask))) return false;
  }
  return true;
}

Failure abandonJob(Job& job, JobSink& sink, const char* what, const Failure& cause) {
  Failure failure = makeFailure(FailureKind::JOB, what, job.rank());
  failure.call = cause.call;
  failure.code = cause.code;
  sink.fail(failure);
  job.abort(failure.code != 0 ? failure.code : 1);
  return failure;
}

Failure compareJob(Job& job, const ProcessReadings& readings, const char* host, JobReport* report,
                   JobSink& sink) {
  MessageWriter own;
  JobSummary summary;
  Array<int> children;
  if (!encodeReadings(readings, &own) ||
      !startSummary(&summary, job.rank(), host, digestOf(own.data(), own.size())) ||
      !treeChildren(job.rank(), job.size(), &children)) {
    return abandonJob(job, sink, "out of memory");
  }
  JobMessage message;
  for (const int child : children) {
    if (Failure failure = job.receive(child, SUMMARY_TAG, &message)) {
      return abandonJob(job, sink, "cannot receive a summary", failure);
    }
    JobSummary part;
    if (!decodeSummary(message.bytes.data(), message.bytes.size(), &part)) {
      return abandonJob(job, sink, "received a malformed summary");
    }
    if (!mergeSummary(&summary, part)) return abandonJob(job, sink, "out of memory");
  }
  if (job.rank() != 0) {
    MessageWriter up;
    if (!encodeSummary(summary, &up)) return abandonJob(job, sink, "out of memory");
    if (Failure failure = job.send(treeParent(job.rank()), SUMMARY_TAG, up.data(), up.size())) {
      return abandonJob(job, sink, "cannot send its summary", failure);
    }
    return awaitStatus(job, sink, own, children);
  }
  if (Failure failure = compareGroupsOfJob(job, sink, own, summary, report)) return failure;
  return sendStatus(job, sink, children, reportStatus(*report) != 0 ? 1 : 0);
}
