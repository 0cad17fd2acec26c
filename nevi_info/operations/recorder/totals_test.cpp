// The recorder's performance variables gathered over processes held in
// memory, each a thread talking through an in-memory stand-in for the
// calls between processes; and the summary the first process writes.
#include "nevi_info/operations/recorder/totals.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nevi_info/operations/recorder/summary.h"
#include "tests/support/captured_stream.h"

namespace {

// The messages in flight, shared by the threads of one job. `mutex` guards `pending`, while `size`
// is set before the threads start and then only read, so it needs no lock.
struct World {
  struct Pending {
    int source, destination, tag;
    std::vector<unsigned char> bytes;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Pending> pending;
  int size = 0;
};

// Holds a reference to the World, which must outlive it; gatherJob joins its threads before its
// World goes away.
class MemoryJob final : public Job {
 public:
  MemoryJob(World& world, int rank) : world_(world), rank_(rank) {}

  int rank() const override { return rank_; }
  int size() const override { return world_.size; }
  // Copies the bytes and returns without waiting for the receiver, so the sender may drop its
  // buffer at once.
  Failure send(int destination, int tag, const unsigned char* bytes, std::size_t size) override {
    const std::lock_guard lock(world_.mutex);
    world_.pending.push_back({rank_, destination, tag, std::vector(bytes, bytes + size)});
    // Waiting threads look for different messages, so waking just one could leave the right one
    // asleep.
    world_.changed.notify_all();
    return Failure();
  }
  // Blocks until a message matches, searching from the oldest so that equal source and tag arrive
  // in sending order. If nobody sends the awaited message, the test hangs instead of failing.
  Failure receive(int source, int tag, JobMessage* message) override {
    std::unique_lock lock(world_.mutex);
    for (;;) {
      for (auto it = world_.pending.begin(); it != world_.pending.end(); ++it) {
        if (it->destination != rank_ || (source != ANY_SOURCE && it->source != source) ||
            (tag != ANY_TAG && it->tag != tag)) {
          continue;
        }
        // gatherTotals reuses one JobMessage for all its children, so the last child's bytes must
        // go first.
        message->bytes.clear();
        message->bytes.append(it->bytes.data(), it->bytes.size());
        message->source = it->source;
        message->tag = it->tag;
        // Erasing invalidates `it`, so the fields are copied out before.
        world_.pending.erase(it);
        return Failure();
      }
      // Waiting releases the mutex so that senders can get in, and the whole queue is searched
      // again after each wake-up, even a spurious one.
      world_.changed.wait(lock);
    }
  }
  // gatherTotals reports failures by returning them and does not call this.
  void abort(int /*code*/) override {}

 private:
  World& world_;
  int rank_;
};

// Gathers a job in which process r reads `sent` = r + 1 and `errors` = 0,
// and only the even processes read `even` = 10 * r; the first process's
// totals come back.
PerformanceTotals gatherJob(int size) {
  World world;
  world.size = size;
  // Both vectors get their full size before any thread starts, so each thread writes its own slot
  // without a lock.
  std::vector<PerformanceTotals> totals(static_cast<std::size_t>(size));
  std::vector<Failure> failures(static_cast<std::size_t>(size));
  std::vector<std::thread> processes;
  for (int rank = 0; rank < size; ++rank) {
    // `rank` is captured by value because the loop changes it while the threads run.
    processes.emplace_back([&, rank] {
      PerformanceTotals& own = totals[static_cast<std::size_t>(rank)];
      const double sent = rank + 1;
      EXPECT_TRUE(addTotal(&own, "sent", {0, sent, sent, sent, 1}));
      EXPECT_TRUE(addTotal(&own, "errors", {0, 0, 0, 0, 1}));
      if (rank % 2 == 0) {
        const double even = 10.0 * rank;
        EXPECT_TRUE(addTotal(&own, "even", {0, even, even, even, 1}));
      }
      MemoryJob job(world, rank);
      failures[static_cast<std::size_t>(rank)] = gatherTotals(job, &own);
    });
  }
  for (std::thread& process : processes) process.join();
  for (const Failure& failure : failures) EXPECT_FALSE(failure);
  // An empty queue shows that every message sent was also received.
  EXPECT_TRUE(world.pending.empty());
  return std::move(totals[0]);
}

TEST(PerformanceTotals, SumsEveryProcessWithItsLeastAndGreatest) {
  // For 5 processes `sent` is 1+2+3+4+5 = 15, and ranks 0, 2 and 4 read `even` as 0, 20 and 40:
  // sum 60, most 40, 3 processes. With 2 processes only rank 0 reads `even`, so its sum stays 0.
  const struct {
    int size;
    double sent, evenSum, evenMost;
    long long evenProcesses;
  } rows[] = {{1, 1, 0, 0, 1}, {2, 3, 0, 0, 1}, {5, 15, 60, 40, 3}, {16, 136, 560, 140, 8}};
  for (const auto& row : rows) {
    const PerformanceTotals totals = gatherJob(row.size);
    ASSERT_EQ(totals.totals.size(), 3U) << row.size;
    // The positions are fixed because rank 0 is even: it adds all three variables itself before it
    // merges any child's.
    const PerformanceTotal& sent = totals.totals[0];
    EXPECT_STREQ(totals.texts.at(sent.name), "sent");
    EXPECT_EQ(sent.sum, row.sent) << row.size;
    EXPECT_EQ(sent.least, 1) << row.size;
    EXPECT_EQ(sent.greatest, row.size) << row.size;
    EXPECT_EQ(sent.processes, row.size);
    EXPECT_EQ(totals.totals[1].sum, 0);
    const PerformanceTotal& even = totals.totals[2];
    EXPECT_STREQ(totals.texts.at(even.name), "even");
    EXPECT_EQ(even.sum, row.evenSum) << row.size;
    EXPECT_EQ(even.least, 0) << row.size;
    EXPECT_EQ(even.greatest, row.evenMost) << row.size;
    EXPECT_EQ(even.processes, row.evenProcesses) << row.size;
  }
}

// The summary names what is not zero and says when nothing could be read.
TEST(RecordSummary, ListsThePerformanceVariablesThatAreNotZero) {
  const PerformanceTotals totals = gatherJob(5);
  JobReport report;
  // The expected label stops before the comma, so the build text must not reach the summary.
  ASSERT_TRUE(report.texts.add("Fake MPI 1.0,  build 7", &report.library));
  report.processes = 5;
  report.hosts = 1;
  report.groups = 1;
  ProcessReadings own;
  ASSERT_TRUE(addSetting(&own, "FAKE_CVAR_X", 11, "1"));
  RecordFacts facts;
  facts.threadLevel = MPI_THREAD_FUNNELED;
  facts.totals = &totals;
  facts.own = &own;
  facts.path = "job.json";
  nevi_test::CapturedStream err;
  writeSummary(err.stream(), report, facts);
  // `errors` was gathered too but is zero everywhere, so the exact text also proves that it is
  // left out.
  EXPECT_EQ(err.text(),
            "nevi_info: record: 5 processes on 1 host in 1 group: Fake MPI 1.0, thread level "
            "MPI_THREAD_FUNNELED\n"
            "nevi_info: record: 1 setting: FAKE_CVAR_X=1\n"
            "nevi_info: record: every process reads alike\n"
            "nevi_info: record: performance variables not zero, summed over the processes: sent "
            "15 (least 1, most 5), even 60 (least 0, most 40)\n"
            "nevi_info: record: written to job.json\n");

  // With no totals at all the summary must say that none could be read, not that all were zero,
  // and a null path must drop the closing line.
  const PerformanceTotals none;
  facts.totals = &none;
  facts.path = nullptr;
  nevi_test::CapturedStream empty;
  writeSummary(empty.stream(), report, facts);
  EXPECT_NE(empty.text().find("nevi_info: record: no performance variables could be read\n"),
            std::string::npos);
  EXPECT_EQ(empty.text().find("written to"), std::string::npos);
}

}  // namespace
