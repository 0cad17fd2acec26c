#include <mpi.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>

#include "nevi_info/job/job.h"

namespace {

// What a process that gave up waiting says, written before the timer
// starts: a signal handler may not format text.
struct StartTimeout {
  char message[160];
  std::size_t length;
};

StartTimeout& startTimeout() {
  static StartTimeout timeout{};
  return timeout;
}

void endStartThatTimedOut(int /*signal*/) {
  const StartTimeout& timeout = startTimeout();
  if (write(STDERR_FILENO, timeout.message, timeout.length) < 0) _exit(1);
  _exit(1);
}

// Set once MPI_Init_thread has been called: from then on the process holds
// what MPI_Init leaves behind in modules it loads and unloads again, which
// no leak report could name or suppress.
bool& mpiStartCalled() {
  static bool called = false;
  return called;
}

}  // namespace

// Asked by the leak checker of a sanitizer build at exit (and by nothing in
// any other build): the program's own memory is checked on every run that
// does not start MPI.
extern "C" __attribute__((used, visibility("default"))) int
__lsan_is_turned_off() {  // NOLINT(bugprone-reserved-identifier,readability-identifier-naming)
  return mpiStartCalled() ? 1 : 0;
}

int initialiseAndFinalise(const char** failedCall) {
  *failedCall = "MPI_Init";
  mpiStartCalled() = true;
  if (const int rc = MPI_Init(nullptr, nullptr); rc != MPI_SUCCESS) return rc;
  *failedCall = "MPI_Finalize";
  if (const int rc = MPI_Finalize(); rc != MPI_SUCCESS) return rc;
  *failedCall = nullptr;
  return 0;
}

MpiJob::~MpiJob() {
  if (started_) MPI_Finalize();
}

int MpiJob::start(unsigned timeoutSeconds, const char** failedCall) {
  struct sigaction previous {};
  if (timeoutSeconds > 0) {
    StartTimeout& timeout = startTimeout();
    const int length = std::snprintf(
        timeout.message, sizeof timeout.message,
        "nevi_info: MPI_Init_thread has not returned after %u s: another process of the job "
        "may have failed to start\n",
        timeoutSeconds);
    timeout.length = length > 0 ? static_cast<std::size_t>(length) : 0;
    struct sigaction action {};
    action.sa_handler = endStartThatTimedOut;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &previous);
    alarm(timeoutSeconds);
  }
  int provided = 0;
  *failedCall = "MPI_Init_thread";
  mpiStartCalled() = true;
  const int rc = MPI_Init_thread(nullptr, nullptr, MPI_THREAD_SINGLE, &provided);
  if (timeoutSeconds > 0) {
    alarm(0);
    sigaction(SIGALRM, &previous, nullptr);
  }
  if (rc != MPI_SUCCESS) return rc;
  started_ = true;
  *failedCall = "MPI_Comm_rank";
  if (const int rc = MPI_Comm_rank(MPI_COMM_WORLD, &rank_); rc != MPI_SUCCESS) return rc;
  *failedCall = "MPI_Comm_size";
  if (const int rc = MPI_Comm_size(MPI_COMM_WORLD, &size_); rc != MPI_SUCCESS) return rc;
  *failedCall = nullptr;
  return 0;
}

int MpiJob::hostName(char* name) {
  char buffer[MPI_MAX_PROCESSOR_NAME + 1] = "";
  int length = 0;
  const int rc = MPI_Get_processor_name(buffer, &length);
  buffer[MPI_MAX_PROCESSOR_NAME] = '\0';
  std::snprintf(name, HOST_NAME_SIZE, "%s", rc == MPI_SUCCESS ? buffer : "");
  return rc;
}

int MpiJob::send(int destination, int tag, const unsigned char* bytes, std::size_t size) {
  if (size > INT_MAX) return MPI_ERR_COUNT;
  return MPI_Send(bytes, static_cast<int>(size), MPI_BYTE, destination, tag, MPI_COMM_WORLD);
}

int MpiJob::receive(int source, int tag, JobMessage* message) {
  MPI_Status status;
  if (const int rc = MPI_Probe(source == ANY_SOURCE ? MPI_ANY_SOURCE : source,
                               tag == ANY_TAG ? MPI_ANY_TAG : tag, MPI_COMM_WORLD, &status);
      rc != MPI_SUCCESS) {
    return rc;
  }
  int count = 0;
  if (const int rc = MPI_Get_count(&status, MPI_BYTE, &count); rc != MPI_SUCCESS) return rc;
  if (count < 0) return MPI_ERR_COUNT;
  message->bytes.clear();
  if (!message->bytes.resize(static_cast<std::size_t>(count))) return MPI_ERR_NO_MEM;
  // The message probed is the one received: the same source and tag, and
  // no other thread receives.
  if (const int rc = MPI_Recv(message->bytes.data(), count, MPI_BYTE, status.MPI_SOURCE,
                              status.MPI_TAG, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
      rc != MPI_SUCCESS) {
    return rc;
  }
  message->source = status.MPI_SOURCE;
  message->tag = status.MPI_TAG;
  return 0;
}

void MpiJob::abort(int code) { MPI_Abort(MPI_COMM_WORLD, code); }
