#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "nevi_info/cli/run.h"

namespace {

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
  return finishOutput(runInfo(argc, argv, stdout, stderr));
}
