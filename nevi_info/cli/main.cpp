#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "nevi_info/cli/run.h"

namespace {

// A library error code that is a multiple of 256 would reach the shell as 0,
// which reads as success; such a failure ends with 1 instead.
int exitStatus(int rc) { return (rc != 0 && (rc & 0xff) == 0) ? 1 : rc; }

// Output is checked once, at the end: a full disk or a failing file must not
// end in success. A reader that stopped early (a closed pipe) ends the run
// quietly, as it would had the write raised SIGPIPE.
int finishOutput(int status) {
  errno = 0;
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return status;
  if (errno == EPIPE) {
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
    return 141;
  }
  std::fprintf(stderr, "nevi_info: cannot write output: %s\n",
               errno != 0 ? std::strerror(errno) : "write error");
  return status != 0 ? status : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return finishOutput(exitStatus(runInfo(argc, argv, stdout, stderr)));
}
