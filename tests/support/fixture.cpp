/*
 * Reads whole files in binary mode, so that bytes arrive unchanged.
 */
#include "tests/support/fixture.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace nevi_test {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string readFixture(const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(NEVI_FIXTURE_DIR) / name;
  // readFile returns "" for a missing file, so without this check a misspelled name would pass as
  // an empty fixture.
  if (!std::filesystem::is_regular_file(path))
    throw std::runtime_error("no fixture " + path.string());
  return readFile(path);
}

}  // namespace nevi_test
