/*
 * Reads a whole file, or whatever a pipe delivers, into a byte array of at most MAX_SNAPSHOT_SIZE
 * bytes. Failures end in failed or tooLarge, which fill the error and return false, so the loader
 * can return their result directly. Once open has succeeded, each way out closes the descriptor
 * first.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "nevi_info/model/snapshot/snapshot.h"

namespace {

bool failed(SnapshotError* error, const char* reason) {
  error->line = 0;
  std::snprintf(error->message, sizeof error->message, "cannot be read: %s", reason);
  return false;
}

bool tooLarge(SnapshotError* error, unsigned long long size) {
  error->line = 0;
  std::snprintf(error->message, sizeof error->message,
                "expected a snapshot of at most %zu MiB, found %llu MiB or more",
                MAX_SNAPSHOT_SIZE >> 20, size >> 20);
  return false;
}

}  // namespace

bool loadSnapshotFile(const char* path, Array<char>* bytes, SnapshotError* error) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed(error, std::strerror(errno));
  struct stat status {};
  if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    // The reason is taken before close, which may change errno. Opening a directory for reading
    // succeeds, so EISDIR is supplied here.
    const int reason = S_ISDIR(status.st_mode) ? EISDIR : errno;
    ::close(fd);
    return failed(error, std::strerror(reason));
  }
  // A file larger than any snapshot is refused before a byte of it is held.
  if (S_ISREG(status.st_mode) &&
      static_cast<unsigned long long>(status.st_size) > MAX_SNAPSHOT_SIZE) {
    ::close(fd);
    return tooLarge(error, static_cast<unsigned long long>(status.st_size));
  }
  bytes->clear();
  const std::size_t expected =
      S_ISREG(status.st_mode) ? static_cast<std::size_t>(status.st_size) : 0;
  if (!bytes->reserve(expected + 1)) {
    ::close(fd);
    return failed(error, std::strerror(ENOMEM));
  }
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int reason = errno;
      ::close(fd);
      return failed(error, std::strerror(reason));
    }
    if (n == 0) break;
    // Checked again before the append, since a pipe has no size beforehand and a file may grow
    // while it is read.
    if (bytes->size() + static_cast<std::size_t>(n) > MAX_SNAPSHOT_SIZE) {
      ::close(fd);
      return tooLarge(error, bytes->size() + static_cast<std::size_t>(n));
    }
    if (!bytes->append(chunk, static_cast<std::size_t>(n))) {
      ::close(fd);
      return failed(error, std::strerror(ENOMEM));
    }
  }
  ::close(fd);
  return true;
}
