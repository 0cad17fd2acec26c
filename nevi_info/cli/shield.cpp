#include "nevi_info/cli/shield.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "nevi_info/library/mpit/mpit.h"

namespace {

// A page the child and this process share: the child marks it when the
// library calls exit() inside its opening, which its status alone cannot
// tell from the run's own end.
struct ExitMark {
  volatile int* page = nullptr;
};

ExitMark& exitMark() {
  static ExitMark mark;
  return mark;
}

extern "C" void markLibraryExit() {
  if (exitMark().page != nullptr && libraryOpeningNow()) *exitMark().page = 1;
}

// The mark, made once and cleared for each child; null when no page could
// be shared, and then an exit() is taken for the child's own end.
volatile int* clearedExitMark() {
  ExitMark& mark = exitMark();
  if (mark.page == nullptr) {
    void* page =
        mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page != MAP_FAILED) mark.page = static_cast<volatile int*>(page);
  }
  if (mark.page != nullptr) *mark.page = 0;
  return mark.page;
}

// The signals a library dies of when it cannot survive what it read.
bool isCrash(int signal) {
  return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL ||
         signal == SIGABRT;
}

// Writes what the child wrote into the memory file `fd` to `stream`.
void writeHeld(int fd, std::FILE* stream) {
  if (lseek(fd, 0, SEEK_SET) != 0) return;
  char buffer[16384];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (std::fwrite(buffer, 1, static_cast<size_t>(n), stream) != static_cast<size_t>(n)) break;
  }
  std::fflush(stream);
}

void closeBoth(int first, int second) {
  if (first >= 0) close(first);
  if (second >= 0) close(second);
}

}  // namespace

ShieldSide shieldRun(std::FILE* out, std::FILE* err, int* status, int* signal) {
  std::fflush(out);
  std::fflush(err);
  const int heldOut = memfd_create("nevi_info-output", MFD_CLOEXEC);
  const int heldErr = memfd_create("nevi_info-errors", MFD_CLOEXEC);
  volatile int* const mark = clearedExitMark();
  const pid_t child = heldOut >= 0 && heldErr >= 0 ? fork() : -1;
  if (child < 0) {
    closeBoth(heldOut, heldErr);
    return ShieldSide::UNSHIELDED;
  }
  if (child == 0) {
    // The copies on the standard descriptors stay open across the exec of
    // a reading; the memory files' own descriptors do not.
    if (dup2(heldOut, STDOUT_FILENO) < 0 || dup2(heldErr, STDERR_FILENO) < 0) _exit(255);
    closeBoth(heldOut, heldErr);
    if (mark != nullptr) std::atexit(markLibraryExit);
    return ShieldSide::CHILD;
  }
  int ended = 0;
  while (waitpid(child, &ended, 0) < 0) {
    if (errno != EINTR) {
      ended = 255 << 8;  // lost: as a run that could not be made
      break;
    }
  }
  if (WIFSIGNALED(ended) && isCrash(WTERMSIG(ended))) {
    closeBoth(heldOut, heldErr);
    *signal = WTERMSIG(ended);
    return ShieldSide::LIBRARY_DIED;
  }
  if (WIFEXITED(ended) && mark != nullptr && *mark != 0) {
    closeBoth(heldOut, heldErr);
    *status = WEXITSTATUS(ended);
    return ShieldSide::LIBRARY_EXITED;
  }
  writeHeld(heldErr, err);
  writeHeld(heldOut, out);
  closeBoth(heldOut, heldErr);
  if (WIFSIGNALED(ended)) {
    std::signal(WTERMSIG(ended), SIG_DFL);
    std::raise(WTERMSIG(ended));
    *status = 128 + WTERMSIG(ended);
  } else {
    *status = WEXITSTATUS(ended);
  }
  return ShieldSide::ENDED;
}
