/*
 * Ties a uniquely named directory to an object's lifetime, from creation in the constructor to
 * recursive removal in the destructor.
 */
#include "tests/support/temp_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace nevi_test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "nevi_test_XXXXXX").string();
  // mkdtemp overwrites the X's in place, so it needs a writable buffer.
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  // Taking an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace nevi_test
