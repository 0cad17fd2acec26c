/*
 * Bounds the length of a setting's text by the longest environment value and the sizes of the
 * parameter files, without opening any file. The entry point at the end picks the lists of files;
 * each list is split at its commas, each name is tried at its possible paths, and each path is
 * measured with stat. Every step passes up a maximum, so a file that cannot be measured adds 0 and
 * cannot lower the result.
 */
#include "nevi_info/family/settings/text_bound.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nevi_info/family/traits/family.h"
#include "nevi_info/family/settings/param_files.h"

namespace {

// The size of the file at `path`, or 0 when it cannot be looked at.
size_t fileSize(const char* path) {
  struct stat status {};
  // A negative size is turned away before the cast, which would make it huge.
  if (stat(path, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) return 0;
  return std::min(static_cast<size_t>(status.st_size), MAX_PARAM_FILE_SIZE);
}

// The size of the file `name` (of `length` bytes), looked for as the
// library would: a relative name in its usual directories or here.
size_t namedFileSize(const char* name, size_t length, const char* home) {
  // The limits below keep the longest path within this buffer: 2047 for home, 10 for "/.openmpi/",
  // 1023 for the name and a NUL make 3081.
  char path[4096];
  if (length == 0 || length >= 1024) return 0;
  if (name[0] == '/') {
    std::snprintf(path, sizeof path, "%.*s", static_cast<int>(length), name);
    return fileSize(path);
  }
  std::snprintf(path, sizeof path, "%.*s", static_cast<int>(length), name);
  // Each place is measured and the largest kept, so the order of the search does not matter: 100
  // bytes here and 300 in the configuration directory give 300.
  size_t largest = fileSize(path);
  std::snprintf(path, sizeof path, "%s/%.*s", OPEN_MPI_CONFIG_DIRECTORY, static_cast<int>(length),
                name);
  largest = std::max(largest, fileSize(path));
  if (home != nullptr && std::strlen(home) < 2048) {
    std::snprintf(path, sizeof path, "%s/.openmpi/%.*s", home, static_cast<int>(length), name);
    largest = std::max(largest, fileSize(path));
  }
  return largest;
}

// The largest of the files a ','-separated list names.
size_t largestListed(const char* list, const char* home) {
  size_t largest = 0;
  for (const char* p = list; *p != '\0';) {
    const char* comma = std::strchr(p, ',');
    const size_t length = comma != nullptr ? static_cast<size_t>(comma - p) : std::strlen(p);
    largest = std::max(largest, namedFileSize(p, length, home));
    p += length;
    if (*p == ',') ++p;
  }
  return largest;
}

}  // namespace

size_t longestSettingText(const char* const* environment) {
  size_t longest = 0;
  for (const char* const* entry = environment; *entry != nullptr; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    if (equals != nullptr) longest = std::max(longest, std::strlen(equals + 1));
  }
  const char* home = entryValue(environment, "HOME");
  const char* files = listedParamFiles(environment);
  if (files != nullptr) {
    longest = std::max(longest, largestListed(files, home));
  } else {
    char list[256];
    // OPEN_MPI_USER_PARAM_FILE must contain a '/', as strchr's result is used unchecked.
    std::snprintf(list, sizeof list, "%s,%s", std::strchr(OPEN_MPI_USER_PARAM_FILE, '/') + 1,
                  OPEN_MPI_SYSTEM_PARAM_FILE);
    longest = std::max(longest, largestListed(list, home));
  }
  const char* override = entryValue(environment, "OMPI_MCA_mca_base_override_param_file");
  longest = std::max(
      longest,
      largestListed(override != nullptr ? override : OPEN_MPI_OVERRIDE_PARAM_FILE, home));
  return longest;
}
