#include "nevi_info/library/launch/launch.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

const char* familyName(LibraryFamily family) {
  return family == LibraryFamily::OPEN_MPI_FAMILY ? "Open MPI" : "MPICH";
}

// The file that execvp would run for `program`: the name itself when it
// holds a '/', else the first executable file of that name on PATH.
bool findProgram(const char* program, char* path, std::size_t size) {
  if (std::strchr(program, '/') != nullptr) {
    std::snprintf(path, size, "%s", program);
    return true;
  }
  const char* directories = std::getenv("PATH");
  if (directories == nullptr) directories = "/usr/local/bin:/usr/bin:/bin";
  for (const char* at = directories;;) {
    const char* end = std::strchr(at, ':');
    const int length = static_cast<int>(end != nullptr ? end - at : std::strlen(at));
    // An empty entry is the working directory, as for the shell.
    std::snprintf(path, size, "%.*s%s%s", length, at, length > 0 ? "/" : "", program);
    if (access(path, X_OK) == 0) return true;
    if (end == nullptr) return false;
    at = end + 1;
  }
}

// The recorder as installed beside this program: NEVI_RECORDER_DIRECTORY
// is the way from the program's directory to the recorder's, the same in
// the build tree and wherever the program is installed.
bool findRecorder(char* path, std::size_t size) {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return false;
  self[length] = '\0';
  char* slash = std::strrchr(self, '/');
  if (slash != nullptr) *slash = '\0';
  const int written = std::snprintf(path, size, "%s/%s/%s", self, NEVI_RECORDER_DIRECTORY,
                                    RECORDER_LIBRARY);
  return written > 0 && static_cast<std::size_t>(written) < size && access(path, R_OK) == 0;
}

// LD_PRELOAD with the recorder first, the entries the user gave after it.
bool preload(const char* recorder) {
  const char* previous = std::getenv("LD_PRELOAD");
  char value[2 * PATH_MAX];
  const int written = std::snprintf(value, sizeof value, "%s%s%s", recorder,
                                    previous != nullptr && previous[0] != '\0' ? ":" : "",
                                    previous != nullptr ? previous : "");
  return written > 0 && static_cast<std::size_t>(written) < sizeof value &&
         setenv("LD_PRELOAD", value, 1) == 0;
}

}  // namespace

int recordApplication(const char* const* argv, LibraryFamily family, std::FILE* err) {
  char program[PATH_MAX];
  if (!findProgram(argv[0], program, sizeof program)) {
    std::fprintf(err, "nevi_info: -record: %s: no such program on PATH\n", argv[0]);
    return 127;
  }
  char needed[256];
  const LibraryFamily wanted = neededMpiFamily(program, needed, sizeof needed);
  if (wanted != LibraryFamily::OTHER_FAMILY && family != LibraryFamily::OTHER_FAMILY &&
      wanted != family) {
    std::fprintf(err,
                 "nevi_info: -record: %s needs %s (%s), and this nevi_info records %s: run it "
                 "under the nevi_info built for %s\n",
                 argv[0], familyName(wanted), needed, familyName(family), familyName(wanted));
    return 1;
  }
  char recorder[PATH_MAX];
  if (!findRecorder(recorder, sizeof recorder)) {
    std::fprintf(err, "nevi_info: -record: the recorder %s is not installed beside this program\n",
                 RECORDER_LIBRARY);
    return 1;
  }
  if (!preload(recorder)) {
    std::fprintf(err, "nevi_info: -record: LD_PRELOAD cannot hold the recorder\n");
    return 1;
  }
  // execve takes the arguments as the C library always declared them; it
  // writes none of them.
  execve(program, const_cast<char* const*>(argv),  // NOLINT(cppcoreguidelines-pro-type-const-cast)
         environ);
  const int error = errno;
  std::fprintf(err, "nevi_info: -record: cannot run %s: %s\n", argv[0], std::strerror(error));
  return error == ENOENT ? 127 : 126;
}
