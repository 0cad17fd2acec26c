#include <mpi.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>

#include "nevi_info/library/job/job.h"
#include "nevi_info/family/settings/environment.h"

namespace {

// What a process that gave up waiting says, and where, written before the
// timer starts: a signal handler may not format text.
struct StartTimeout {
  char message[160];
  std::size_t length;
  int descriptor;
};

StartTimeout& startTimeout() {
  static StartTimeout timeout{};
  return timeout;
}

void endStartThatTimedOut(int /*signal*/) {
  const StartTimeout& timeout = startTimeout();
  if (write(timeout.descriptor, timeout.message, timeout.length) < 0) _exit(1);
  _exit(1);
}

// Set once MPI_Init_thread has been called: from then on the process holds
// what MPI_Init leaves behind in modules it loads and unloads again, which
// no leak report could name or suppress.
bool& mpiStartCalled() {
  static bool called = false;
  return called;
}

// `call`'s failure with `rc`, or none for MPI_SUCCESS.
Failure checkedCall(const char* call, int rc) {
  if (rc == MPI_SUCCESS) return Failure();
  Failure failure = makeFailure(FailureKind::CALL);
  failure.call = call;
  failure.code = rc;
  return failure;
}

// The sentence of `failure` and a line end, into `timeout`.
void prepareTimeoutMessage(StartTimeout* timeout, const Failure& failure) {
  timeout->length = 0;
  // The last byte stays free for the line end whatever the sentence's length.
  std::FILE* stream = fmemopen(timeout->message, sizeof timeout->message - 1, "w");
  if (stream == nullptr) return;
  writeFailure(stream, failure);
  const long written = std::ftell(stream);
  std::fclose(stream);
  if (written < 0) return;
  timeout->length = std::min(static_cast<std::size_t>(written), sizeof timeout->message - 2);
  timeout->message[timeout->length++] = '\n';
}

}  // namespace

// Asked by the leak checker of a sanitizer build at exit (and by nothing in
// any other build): the program's own memory is checked on every run that
// does not start MPI.
extern "C" __attribute__((used, visibility("default"))) int
__lsan_is_turned_off() {  // NOLINT(bugprone-reserved-identifier,readability-identifier-naming)
  return mpiStartCalled() ? 1 : 0;
}

int initialiseAndFinalise(const char** failedCall, void (*between)(void*), void* context) {
  *failedCall = "MPI_Init";
  mpiStartCalled() = true;
  if (const int rc = MPI_Init(nullptr, nullptr); rc != MPI_SUCCESS) return rc;
  between(context);
  *failedCall = "MPI_Finalize";
  if (const int rc = MPI_Finalize(); rc != MPI_SUCCESS) return rc;
  *failedCall = nullptr;
  return 0;
}

namespace {

// One message from rank 0 to rank 1 and one back, once MPI started.
int exchangeStarted(const char** failedCall) {
  int size = 0;
  int rank = 0;
  *failedCall = "MPI_Comm_size";
  if (const int rc = MPI_Comm_size(MPI_COMM_WORLD, &size); rc != MPI_SUCCESS) return rc;
  if (size != 2) return MPI_ERR_SIZE;
  *failedCall = "MPI_Comm_rank";
  if (const int rc = MPI_Comm_rank(MPI_COMM_WORLD, &rank); rc != MPI_SUCCESS) return rc;
  const int peer = 1 - rank;
  int token = rank;
  for (int turn = 0; turn < 2; ++turn) {
    if (turn == rank) {
      *failedCall = "MPI_Send";
      if (const int rc = MPI_Send(&token, 1, MPI_INT, peer, 0, MPI_COMM_WORLD); rc != MPI_SUCCESS) {
        return rc;
      }
    } else {
      *failedCall = "MPI_Recv";
      const int rc = MPI_Recv(&token, 1, MPI_INT, peer, 0, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
      if (rc != MPI_SUCCESS) return rc;
    }
  }
  return 0;
}

}  // namespace

int exchangeInPair(const char** failedCall) {
  *failedCall = "MPI_Init";
  mpiStartCalled() = true;
  if (const int rc = MPI_Init(nullptr, nullptr); rc != MPI_SUCCESS) return rc;
  const int exchanged = exchangeStarted(failedCall);
  const char* exchangeCall = *failedCall;
  *failedCall = "MPI_Finalize";
  const int finalised = MPI_Finalize();
  if (exchanged != 0) {
    *failedCall = exchangeCall;
    return exchanged;
  }
  if (finalised != MPI_SUCCESS) return finalised;
  *failedCall = nullptr;
  return 0;
}

MpiJob::~MpiJob() {
  if (started_) MPI_Finalize();
}

Failure MpiJob::start(unsigned timeoutSeconds, std::FILE* err) {
  struct sigaction previous {};
  if (timeoutSeconds > 0) {
    StartTimeout& timeout = startTimeout();
    prepareTimeoutMessage(&timeout,
                          makeFailure(FailureKind::START_TIMEOUT, nullptr, timeoutSeconds));
    timeout.descriptor = fileno(err);
    struct sigaction action {};
    action.sa_handler = endStartThatTimedOut;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &previous);
    alarm(timeoutSeconds);
  }
  int provided = 0;
  mpiStartCalled() = true;
  const int rc = MPI_Init_thread(nullptr, nullptr, MPI_THREAD_SINGLE, &provided);
  if (timeoutSeconds > 0) {
    alarm(0);
    sigaction(SIGALRM, &previous, nullptr);
  }
  if (rc != MPI_SUCCESS) return checkedCall("MPI_Init_thread", rc);
  started_ = true;
  if (Failure failure = checkedCall("MPI_Comm_rank", MPI_Comm_rank(MPI_COMM_WORLD, &rank_))) {
    return failure;
  }
  return checkedCall("MPI_Comm_size", MPI_Comm_size(MPI_COMM_WORLD, &size_));
}

Failure checkWholeJob(const char* const* environment) {
  // Without an announced size nothing is asked of MPI: the process was
  // started alone, or by a launcher that says nothing of its job's size.
  AnnouncedSize announced{};
  if (!announcedJobSize(environment, &announced)) return Failure();
  int size = 0;
  if (Failure failure = checkedCall("MPI_Comm_size", MPI_Comm_size(MPI_COMM_WORLD, &size))) {
    return failure;
  }
  if (size >= announced.size) return Failure();
  char version[MPI_MAX_LIBRARY_VERSION_STRING] = "";
  int length = 0;
  // Without the version the job is still one that fell apart: only the
  // library's launchers go unnamed.
  if (MPI_Get_library_version(version, &length) != MPI_SUCCESS) version[0] = '\0';
  version[MPI_MAX_LIBRARY_VERSION_STRING - 1] = '\0';
  return wholeJobFailure(environment, size, version);
}

Failure MpiJob::hostName(char* name) {
  char buffer[MPI_MAX_PROCESSOR_NAME + 1] = "";
  int length = 0;
  const int rc = MPI_Get_processor_name(buffer, &length);
  buffer[MPI_MAX_PROCESSOR_NAME] = '\0';
  std::snprintf(name, HOST_NAME_SIZE, "%s", rc == MPI_SUCCESS ? buffer : "");
  return checkedCall("MPI_Get_processor_name", rc);
}

Failure sendOn(MPI_Comm communicator, int destination, int tag, const unsigned char* bytes, std::size_t size) {
  if (size > INT_MAX) return checkedCall("MPI_Send", MPI_ERR_COUNT);
  return checkedCall("MPI_Send", MPI_Send(bytes, static_cast<int>(size), MPI_BYTE, destination, tag,
                                          communicator));
}

Failure receiveOn(MPI_Comm communicator, int source, int tag, JobMessage* message) {
  MPI_Status status;
  if (Failure failure = checkedCall(
          "MPI_Probe", MPI_Probe(source == ANY_SOURCE ? MPI_ANY_SOURCE : source,
                                 tag == ANY_TAG ? MPI_ANY_TAG : tag, communicator, &status))) {
    return failure;
  }
  int count = 0;
  if (Failure failure = checkedCall("MPI_Get_count", MPI_Get_count(&status, MPI_BYTE, &count))) {
    return failure;
  }
  if (count < 0) return checkedCall("MPI_Get_count", MPI_ERR_COUNT);
  message->bytes.clear();
  if (!message->bytes.resize(static_cast<std::size_t>(count))) {
    return checkedCall("MPI_Recv", MPI_ERR_NO_MEM);
  }
  // The message probed is the one received: the same source and tag, and
  // no other thread receives.
  if (Failure failure = checkedCall(
          "MPI_Recv", MPI_Recv(message->bytes.data(), count, MPI_BYTE, status.MPI_SOURCE,
                               status.MPI_TAG, communicator, MPI_STATUS_IGNORE))) {
    return failure;
  }
  message->source = status.MPI_SOURCE;
  message->tag = status.MPI_TAG;
  return Failure();
}

Failure MpiJob::send(int destination, int tag, const unsigned char* bytes, std::size_t size) {
  return sendOn(MPI_COMM_WORLD, destination, tag, bytes, size);
}

Failure MpiJob::receive(int source, int tag, JobMessage* message) {
  return receiveOn(MPI_COMM_WORLD, source, tag, message);
}

void MpiJob::abort(int code) { MPI_Abort(MPI_COMM_WORLD, code); }
