#pragma once

// A scratch directory for a test's files: catalogs, call records, output.

#include <filesystem>

namespace nevi_test {

/// A new directory under the system's temporary directory, removed with
/// everything in it when the object goes.
class TempDir {
 public:
  /// Throws std::system_error when the directory cannot be made.
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace nevi_test
