#pragma once

// Reading test data: whole files, and the fixtures the test programs share.

#include <filesystem>
#include <string>

namespace nevi_test {

/// The bytes of the file at `path`, or "" when it cannot be opened (a call
/// record the program never wrote is an empty one).
std::string readFile(const std::filesystem::path& path);

/// The bytes of the shared fixture `name` in tests/support, such as
/// "usage.txt", the usage text the program prints. Throws
/// std::runtime_error when there is no such fixture.
std::string readFixture(const std::string& name);

}  // namespace nevi_test
