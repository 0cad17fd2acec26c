#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "nevi_info/cli/run.h"

namespace {

// Standard output, written by every output mode through one stream that
// keeps the first error of a write: whichever mode wrote, whenever the
// write failed, the end of the run knows why.
struct Output {
  int fd;
  int firstError;
};

ssize_t writeOutput(void* cookie, const char* data, size_t size) {
  Output* output = static_cast<Output*>(cookie);
  size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(output->fd, data + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (output->firstError == 0) output->firstError = n < 0 ? errno : EIO;
      return -1;
    }
    written += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(size);
}

// A terminal sees each line as it is written, as with stdout itself; else
// the stream is fully buffered.
std::FILE* openOutput(Output* output) {
  const cookie_io_functions_t functions{nullptr, writeOutput, nullptr, nullptr};
  std::FILE* stream = fopencookie(output, "w", functions);
  if (stream == nullptr) return stdout;
  // Only the program's own thread ever writes here, so the stream need not
  // take its lock for each of the many writes of a listing.
  __fsetlocking(stream, FSETLOCKING_BYCALLER);
  if (isatty(output->fd) != 0) std::setvbuf(stream, nullptr, _IOLBF, BUFSIZ);
  return stream;
}

// Output is checked once, at the end: a full disk or a failing file must not
// end in success. A reader that stopped early (a closed pipe) ends the run
// quietly, as it would had the write raised SIGPIPE.
// The stream is closed here, while `output` still lives.
int finishOutput(std::FILE* stream, const Output& output, int status) {
  const bool written = std::fflush(stream) == 0 && std::ferror(stream) == 0;
  const int error = stream == stdout ? errno : output.firstError;
  if (stream != stdout) std::fclose(stream);
  if (written) return status;
  if (error == EPIPE) {
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
    return 128 + SIGPIPE;
  }
  std::fprintf(stderr, "nevi_info: cannot write output: %s\n",
               error != 0 ? std::strerror(error) : "write error");
  return status != 0 ? status : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Output output{STDOUT_FILENO, 0};
  std::FILE* out = openOutput(&output);
  const int status = runInfo(argc, argv, out, stderr);
  return finishOutput(out, output, status);
}
