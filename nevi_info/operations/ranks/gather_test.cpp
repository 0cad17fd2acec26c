// The comparison of a job's processes, run over processes held in memory:
// each one a thread with its own readings, talking through an in-memory
// stand-in for the calls between processes.
#include "nevi_info/operations/ranks/gather.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// The processes of one job: their messages in the order they were sent,
// which a receive takes the first matching one of (so messages between two
// processes never overtake each other, as in MPI).
struct World {
  struct Pending {
    int source, destination, tag;
    std::vector<unsigned char> bytes;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Pending> pending;
  std::vector<std::tuple<int, int, int>> sent;  // source, destination, tag
  bool aborted = false;
  int abortCode = 0;
  int failingSender = -1;  // a rank whose sends fail
  int size = 0;
};

class MemoryJob final : public Job {
 public:
  MemoryJob(World& world, int rank) : world_(world), rank_(rank) {}

  int rank() const override { return rank_; }
  int size() const override { return world_.size; }
  Failure send(int destination, int tag, const unsigned char* bytes, std::size_t size) override {
    const std::lock_guard lock(world_.mutex);
    if (world_.aborted) return refused("MPI_Send", MPI_ERR_OTHER);
    if (rank_ == world_.failingSender) return refused("MPI_Send", MPI_ERR_COMM);
    world_.pending.push_back({rank_, destination, tag, std::vector(bytes, bytes + size)});
    world_.sent.emplace_back(rank_, destination, tag);
    world_.changed.notify_all();
    return Failure();
  }
  Failure receive(int source, int tag, JobMessage* message) override {
    std::unique_lock lock(world_.mutex);
    for (;;) {
      if (world_.aborted) return refused("MPI_Recv", MPI_ERR_OTHER);
      for (auto it = world_.pending.begin(); it != world_.pending.end(); ++it) {
        if (it->destination != rank_ || (source != ANY_SOURCE && it->source != source) ||
            (tag != ANY_TAG && it->tag != tag)) {
          continue;
        }
        message->bytes.clear();
        message->bytes.append(it->bytes.data(), it->bytes.size());
        message->source = it->source;
        message->tag = it->tag;
        world_.pending.erase(it);
        return Failure();
      }
      world_.changed.wait(lock);
    }
  }
  void abort(int code) override {
    const std::lock_guard lock(world_.mutex);
    if (!world_.aborted) world_.abortCode = code;
    world_.aborted = true;
    world_.changed.notify_all();
  }

 private:
  static Failure refused(const char* call, int code) {
    Failure failure = makeFailure(FailureKind::CALL);
    failure.call = call;
    failure.code = code;
    return failure;
  }

  World& world_;
  int rank_;
};

struct Variable {
  std::string name;
  int scope;
  std::string value;
  std::uint32_t flags = 0;
};

struct Process {
  std::string host = "vm";
  std::vector<Variable> variables;
  std::vector<std::pair<std::string, std::string>> settings;
  std::string library = "Fake MPI 1.0";
  std::string failure;
};

struct JobRun {
  std::vector<int> statuses;
  JobReport report;
  World world;
  std::string errors;  // what the processes wrote on their standard error
  std::atomic<int> ended{0};        // processes whose comparison returned
  int endedWhenPublished = -1;      // how many had when the report was handed over
};

// What one process's comparison hands over: when the report came, and
// what the process said before it aborted the job, as the program says it.
class RunSink final : public JobSink {
 public:
  RunSink(JobRun* run, std::FILE* err) : run_(run), err_(err) {}
  void publish(const JobReport& /*report*/, const JobReadings& /*job*/) override {
    run_->endedWhenPublished = run_->ended.load();
  }
  void fail(const Failure& failure) override {
    EXPECT_EQ(failure.kind, FailureKind::JOB);
    writeFailure(err_, failure);
    std::fputc('\n', err_);
  }

 private:
  JobRun* run_;
  std::FILE* err_;
};

// A comparison's outcome as a number: 0 none, 1 findings, -1 a failure.
int statusOf(const Failure& failure) {
  if (!failure) return 0;
  return failure.kind == FailureKind::FINDINGS ? 1 : -1;
}

// Runs every process of the job to the end, each in its own thread.
void runJob(const std::vector<Process>& processes, JobRun* run, int failingSender = -1) {
  run->world.size = static_cast<int>(processes.size());
  run->world.failingSender = failingSender;
  run->statuses.assign(processes.size(), -2);
  std::FILE* err = std::tmpfile();
  std::vector<std::thread> threads;
  for (size_t rank = 0; rank < processes.size(); ++rank) {
    threads.emplace_back([&, rank] {
      const Process& p = processes[rank];
      ProcessReadings readings;
      ASSERT_TRUE(startReadings(&readings, p.library.c_str(), p.failure.c_str()));
      for (const Variable& v : p.variables) {
        ASSERT_TRUE(addVariable(&readings, v.name.c_str(), v.scope, v.flags, v.value.c_str()));
      }
      for (const auto& [name, value] : p.settings) {
        ASSERT_TRUE(addSetting(&readings, name.c_str(), name.size(), value.c_str()));
      }
      sortReadings(&readings);
      MemoryJob job(run->world, static_cast<int>(rank));
      RunSink sink(run, err);
      JobReport ignored;
      run->statuses[rank] = statusOf(
          compareJob(job, readings, p.host.c_str(), rank == 0 ? &run->report : &ignored, sink));
      ++run->ended;
    });
  }
  for (std::thread& t : threads) t.join();
  std::rewind(err);
  for (int c = std::fgetc(err); c != EOF; c = std::fgetc(err)) run->errors += static_cast<char>(c);
  std::fclose(err);
}

// The findings as one line each: severity, kind, name and scope, then each
// value with its ranks and hosts.
std::vector<std::string> findings(const JobReport& report) {
  static const char* const SEVERITIES[] = {"error", "note", "cause"};
  static const char* const KINDS[] = {"library", "failure", "variable", "setting"};
  std::vector<std::string> lines;
  for (const Finding& f : report.findings) {
    std::string line = std::string(SEVERITIES[static_cast<int>(f.severity)]) + " " +
                       KINDS[static_cast<int>(f.kind)] + " " + report.texts.at(f.name);
    for (size_t h = f.firstHolder; h < f.firstHolder + f.holderCount; ++h) {
      const ValueHolders& v = report.holders[h];
      line += std::string(" [") + report.texts.at(v.ranks) + " on " + report.texts.at(v.hosts) +
              ": " + (v.absent ? "(absent)" : report.texts.at(v.value)) + "]";
    }
    lines.push_back(line);
  }
  return lines;
}

const int ALL_EQ = MPI_T_SCOPE_ALL_EQ;
const int LOCAL = MPI_T_SCOPE_LOCAL;

std::vector<Process> agreeing(int count) {
  std::vector<Process> processes(count);
  for (int rank = 0; rank < count; ++rank) {
    processes[rank].host = rank < count / 2 ? "node01" : "node02";
    processes[rank].variables = {{"alpha", ALL_EQ, "1"}, {"beta", LOCAL, "x"}};
    processes[rank].settings = {{"ALPHA", "1"}};
  }
  return processes;
}

int messagesWithTag(const World& world, int tag) {
  int count = 0;
  for (const auto& [source, destination, t] : world.sent) count += (t == tag);
  return count;
}

TEST(JobComparison, AgreeingProcessesSendNoReadingsAndCountEverything) {
  for (const int size : {1, 2, 3, 4, 16, 33}) {
    JobRun run;
    runJob(agreeing(size), &run);
    EXPECT_EQ(run.statuses, std::vector<int>(size, 0)) << size;
    EXPECT_EQ(findings(run.report), std::vector<std::string>{}) << size;
    EXPECT_EQ(run.report.processes, size);
    EXPECT_EQ(run.report.hosts, size == 1 ? 1u : 2u);
    EXPECT_EQ(run.report.variables, 2u);
    EXPECT_EQ(run.report.settings, 1u);
    EXPECT_EQ(run.report.libraries, 1u);
    EXPECT_STREQ(run.report.texts.at(run.report.library), "Fake MPI 1.0");
    // One summary per process but the first, one status down each edge of
    // the tree, and no readings: the first process speaks for them all.
    EXPECT_EQ(messagesWithTag(run.world, 1), size - 1);
    EXPECT_EQ(messagesWithTag(run.world, 3), 0);
    EXPECT_EQ(messagesWithTag(run.world, 4), size - 1);
    EXPECT_EQ(run.world.pending.size(), 0u);
    EXPECT_FALSE(run.world.aborted);
    // The report is printed while every process still waits for the status:
    // a launcher may end the job as soon as one process ends.
    EXPECT_EQ(run.endedWhenPublished, 0) << size;
  }
}

TEST(JobComparison, OneProcessOfEachDistinctReadingSendsIt) {
  std::vector<Process> processes = agreeing(16);
  for (int rank : {5, 6, 7, 12}) processes[rank].variables[0].value = "2";
  for (int rank : {9, 10}) processes[rank].variables[1].value = "y";
  JobRun run;
  runJob(processes, &run);
  // Three distinct readings: the first process's, ranks 5-7,12 and ranks 9-10.
  EXPECT_EQ(messagesWithTag(run.world, 2), 2);
  EXPECT_EQ(messagesWithTag(run.world, 3), 2);
  EXPECT_EQ(run.statuses, std::vector<int>(16, 1));
  EXPECT_EQ(
      findings(run.report),
      (std::vector<std::string>{
          "error variable alpha [0-4,8-11,13-15 on node[01-02]: 1] [5-7,12 on node[01-02]: 2]",
          "note variable beta [0-8,11-15 on node[01-02]: x] [9-10 on node02: y]"}));
  EXPECT_EQ(run.report.errors, 1);
  EXPECT_EQ(run.report.notes, 1);
}

TEST(JobComparison, WhatDiffersAndHowMuchItCounts) {
  const struct {
    const char* what;
    void (*change)(Process* p);  // applied to ranks 2 and 3 of 4
    std::vector<std::string> findings;
    int status;
  } cases[] = {
      {"a local value is a note",
       [](Process* p) { p->variables[1].value = "z"; },
       {"note variable beta [0-1 on node01: x] [2-3 on node02: z]"},
       0},
      {"a setting on some processes is the likely cause",
       [](Process* p) {
         p->variables[0].value = "2";
         p->settings = {{"ALPHA", "2"}, {"GAMMA", "on"}};
       },
       {"error variable alpha [0-1 on node01: 1] [2-3 on node02: 2]",
        "cause setting ALPHA [0-1 on node01: 1] [2-3 on node02: 2]",
        "cause setting GAMMA [0-1 on node01: (absent)] [2-3 on node02: on]"},
       1},
      {"a variable declared on some processes only",
       [](Process* p) {
         p->variables.push_back({"gamma", ALL_EQ, "0"});
       },
       {"error variable gamma [0-1 on node01: (absent)] [2-3 on node02: 0]"},
       1},
      {"another library",
       [](Process* p) { p->library = "Fake MPI 2.0"; },
       {"error library  [0-1 on node01: Fake MPI 1.0] [2-3 on node02: Fake MPI 2.0]"},
       1},
      {"a process that could not read",
       [](Process* p) { p->failure = "MPI_T_cvar_get_num failed with error 5"; },
       {"error failure  [2-3 on node02: MPI_T_cvar_get_num failed with error 5]"},
       1},
      // An unstable value differs by chance: never a finding, only counted.
      {"an unstable value",
       [](Process* p) {
         p->variables[0].value = "true";
         p->variables[0].flags = READING_UNSTABLE;
       },
       {},
       0},
  };
  for (const auto& c : cases) {
    std::vector<Process> processes = agreeing(4);
    c.change(&processes[2]);
    c.change(&processes[3]);
    JobRun run;
    runJob(processes, &run);
    EXPECT_EQ(findings(run.report), c.findings) << c.what;
    EXPECT_EQ(run.statuses, std::vector<int>(4, c.status)) << c.what;
  }
}

TEST(JobComparison, UnstableValuesAreCountedApart) {
  std::vector<Process> processes = agreeing(3);
  processes[1].variables[0] = {"alpha", ALL_EQ, "true", READING_UNSTABLE};
  JobRun run;
  runJob(processes, &run);
  EXPECT_EQ(run.report.unstable, 1u);
  EXPECT_EQ(run.report.variables, 1u);
  EXPECT_EQ(run.statuses, std::vector<int>(3, 0));
}

TEST(JobComparison, AProcessThatCannotSendEndsTheWholeJob) {
  for (const int failing : {0, 1, 5, 7}) {
    std::vector<Process> processes = agreeing(8);
    processes[5].variables[0].value = "2";  // so that rank 5 is asked for its readings
    JobRun run;
    runJob(processes, &run, failing);
    // Every thread returned: nobody waits for a process that gave up.
    EXPECT_TRUE(run.world.aborted) << failing;
    EXPECT_NE(run.statuses[failing], 0) << failing;
    for (const int status : run.statuses) EXPECT_NE(status, -2);
    // The process that failed says so with its call's code, and aborts the
    // job with that code.
    const std::size_t said =
        run.errors.find("nevi_info: rank " + std::to_string(failing) + ": cannot ");
    ASSERT_NE(said, std::string::npos) << run.errors;
    const std::string line = run.errors.substr(said, run.errors.find('\n', said) - said);
    EXPECT_TRUE(line.ends_with(" (error " + std::to_string(MPI_ERR_COMM) + ")")) << line;
    EXPECT_EQ(run.world.abortCode, MPI_ERR_COMM) << failing;
  }
}

}  // namespace
