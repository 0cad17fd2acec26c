#include "nevi_info/ranks/gather.h"

#include <cstdlib>
#include <new>

#include "nevi_info/ranks_model/summary.h"

namespace {

enum Tag { SUMMARY_TAG = 1, REQUEST_TAG, READINGS_TAG, STATUS_TAG };

// Ends the whole job: a process that stops here would leave the others
// waiting for its messages.
int failJob(Job& job, std::FILE* err, const char* what, int rc) {
  std::fprintf(err, "nevi_info: rank %d: %s", job.rank(), what);
  if (rc != 0) std::fprintf(err, " (error %d)", rc);
  std::fputc('\n', err);
  job.abort(rc != 0 ? rc : 1);
  return -1;
}

// The binomial tree over the ranks: the subtree of rank r holds the ranks
// from r up to the next multiple of its lowest set bit, so summaries merge
// runs of consecutive ranks.
int treeParent(int rank) { return rank & (rank - 1); }

bool treeChildren(int rank, int size, Array<int>* children) {
  for (long long mask = 1; mask < size; mask <<= 1) {
    if ((rank & mask) != 0) break;
    if (rank + mask < size && !children->push(static_cast<int>(rank + mask))) return false;
  }
  return true;
}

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

int sendStatus(Job& job, const Array<int>& children, int status, std::FILE* err) {
  const unsigned char byte = static_cast<unsigned char>(status);
  for (const int child : children) {
    if (const int rc = job.send(child, STATUS_TAG, &byte, 1); rc != 0) {
      return failJob(job, err, "cannot send the job's status", rc);
    }
  }
  return status;
}

// Every process but the first: answers the first process's request for its
// readings, if it comes, until the job's status arrives from the parent.
int awaitStatus(Job& job, const MessageWriter& own, const Array<int>& children, std::FILE* err) {
  JobMessage message;
  for (;;) {
    if (const int rc = job.receive(ANY_SOURCE, ANY_TAG, &message); rc != 0) {
      return failJob(job, err, "cannot receive", rc);
    }
    if (message.tag == REQUEST_TAG && message.source == 0) {
      if (const int rc = job.send(0, READINGS_TAG, own.data(), own.size()); rc != 0) {
        return failJob(job, err, "cannot send its readings", rc);
      }
    } else if (message.tag == STATUS_TAG && message.source == treeParent(job.rank()) &&
               message.bytes.size() == 1 && message.bytes[0] <= 1) {
      return sendStatus(job, children, message.bytes[0], err);
    } else {
      return failJob(job, err, "received a message it did not expect", 0);
    }
  }
}

// The first process: gathers one process's readings per digest and
// compares them.
int compareGroupsOfJob(Job& job, const MessageWriter& own, const JobSummary& summary,
                       JobReport* report, std::FILE* err) {
  Array<SummaryGroup> groups;
  if (!listGroups(summary, &groups)) return failJob(job, err, "out of memory", 0);
  GroupReadings readings(groups.size());
  Array<const ProcessReadings*> pointers;
  if (!readings.ready()) return failJob(job, err, "out of memory", 0);
  std::size_t asked = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (!pointers.push(&readings[g])) return failJob(job, err, "out of memory", 0);
    if (groups[g].representative == 0) {
      if (!decodeReadings(own.data(), own.size(), &readings[g])) {
        return failJob(job, err, "out of memory", 0);
      }
      continue;
    }
    if (const int rc = job.send(groups[g].representative, REQUEST_TAG, nullptr, 0); rc != 0) {
      return failJob(job, err, "cannot ask for readings", rc);
    }
    ++asked;
  }
  JobMessage message;
  for (std::size_t answered = 0; answered < asked; ++answered) {
    if (const int rc = job.receive(ANY_SOURCE, READINGS_TAG, &message); rc != 0) {
      return failJob(job, err, "cannot receive readings", rc);
    }
    std::size_t g = 0;
    while (g < groups.size() && groups[g].representative != message.source) ++g;
    // A reply must come from a process asked, once, and hold what its
    // digest promised.
    if (g == groups.size() || readings[g].texts.size() != 0 ||
        !(digestOf(message.bytes.data(), message.bytes.size()) == groups[g].digest) ||
        !decodeReadings(message.bytes.data(), message.bytes.size(), &readings[g])) {
      return failJob(job, err, "received readings that do not match their digest", 0);
    }
  }
  if (!compareGroups(summary, groups, pointers.data(), report)) {
    return failJob(job, err, "out of memory", 0);
  }
  return reportStatus(*report);
}

}  // namespace

int compareJob(Job& job, const ProcessReadings& readings, const char* host, JobReport* report,
               std::FILE* err, PublishReport publish, void* context) {
  MessageWriter own;
  JobSummary summary;
  Array<int> children;
  if (!encodeReadings(readings, &own) ||
      !startSummary(&summary, job.rank(), host, digestOf(own.data(), own.size())) ||
      !treeChildren(job.rank(), job.size(), &children)) {
    return failJob(job, err, "out of memory", 0);
  }
  JobMessage message;
  for (const int child : children) {
    if (const int rc = job.receive(child, SUMMARY_TAG, &message); rc != 0) {
      return failJob(job, err, "cannot receive a summary", rc);
    }
    JobSummary part;
    if (!decodeSummary(message.bytes.data(), message.bytes.size(), &part)) {
      return failJob(job, err, "received a malformed summary", 0);
    }
    if (!mergeSummary(&summary, part)) return failJob(job, err, "out of memory", 0);
  }
  if (job.rank() != 0) {
    MessageWriter up;
    if (!encodeSummary(summary, &up)) return failJob(job, err, "out of memory", 0);
    if (const int rc = job.send(treeParent(job.rank()), SUMMARY_TAG, up.data(), up.size());
        rc != 0) {
      return failJob(job, err, "cannot send its summary", rc);
    }
    return awaitStatus(job, own, children, err);
  }
  const int status = compareGroupsOfJob(job, own, summary, report, err);
  if (status < 0) return status;
  if (publish != nullptr) publish(context, *report);
  return sendStatus(job, children, status, err);
}
