/*
 * Tells the recorder whether MPI is running and carries its messages on a private duplicate of
 * MPI_COMM_WORLD. RecordJob::join has to succeed before send or receive, which pass that
 * communicator to sendOn and receiveOn, and leave gives it back while MPI still runs.
 */
#include "nevi_info/library/preload/world.h"

namespace {

Failure failedCall(const char* call, int rc) {
  Failure failure = makeFailure(FailureKind::CALL);
  failure.call = call;
  failure.code = rc;
  return failure;
}

}  // namespace

bool mpiRunning() {
  int initialised = 0;
  int finalised = 0;
  // MPI allows both queries at any time, even before MPI_Init and after MPI_Finalize. A query that
  // fails counts as not running.
  return MPI_Initialized(&initialised) == MPI_SUCCESS && initialised != 0 &&
         MPI_Finalized(&finalised) == MPI_SUCCESS && finalised == 0;
}

int grantedThreadLevel() {
  int level = 0;
  return MPI_Query_thread(&level) == MPI_SUCCESS ? level : -1;
}

Failure RecordJob::join() {
  if (const int rc = MPI_Comm_dup(MPI_COMM_WORLD, &communicator_); rc != MPI_SUCCESS) {
    // leave frees whatever is not MPI_COMM_NULL, so a failed duplicate must not leave another
    // handle here.
    communicator_ = MPI_COMM_NULL;
    return failedCall("MPI_Comm_dup", rc);
  }
  // Errors on the copy come back as codes: the application's handler,
  // which may end the job, is for the application's own calls.
  MPI_Comm_set_errhandler(communicator_, MPI_ERRORS_RETURN);
  // A failure from here on keeps the copy, so leave still has to free it.
  if (const int rc = MPI_Comm_rank(communicator_, &rank_); rc != MPI_SUCCESS) {
    return failedCall("MPI_Comm_rank", rc);
  }
  if (const int rc = MPI_Comm_size(communicator_, &size_); rc != MPI_SUCCESS) {
    return failedCall("MPI_Comm_size", rc);
  }
  return Failure();
}

void RecordJob::leave() {
  // MPI_Comm_free sets the handle back to MPI_COMM_NULL, so a second call does nothing.
  if (communicator_ != MPI_COMM_NULL) MPI_Comm_free(&communicator_);
}

Failure RecordJob::send(int destination, int tag, const unsigned char* bytes, std::size_t size) {
  return sendOn(communicator_, destination, tag, bytes, size);
}

Failure RecordJob::receive(int source, int tag, JobMessage* message) {
  return receiveOn(communicator_, source, tag, message);
}
