// Which MPI library an executable needs, read from its ELF file: this test
// program, linked with the build's library; programs that need none;
// files that are no ELF file or are cut short.
#include <gtest/gtest.h>
#include <mpi.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "nevi_info/library/launch/launch.h"

namespace {

#ifdef OPEN_MPI
constexpr LibraryFamily BUILD_FAMILY = LibraryFamily::OPEN_MPI_FAMILY;
constexpr const char* BUILD_LIBRARY = "libmpi.so.40";
#else
constexpr LibraryFamily BUILD_FAMILY = LibraryFamily::MPICH_FAMILY;
constexpr const char* BUILD_LIBRARY = "libmpich.so.12";
#endif

std::string selfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// The first `size` bytes of `from`, as a file of their own.
std::string cutShort(const std::string& from, std::size_t size, const std::string& name) {
  std::ifstream in(from, std::ios::binary);
  std::vector<char> bytes(size);
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream(path, std::ios::binary).write(bytes.data(), in.gcount());
  return path;
}

TEST(NeededMpiFamily, NamesTheLibraryAProgramNeeds) {
  char needed[256] = "stale";
  EXPECT_EQ(neededMpiFamily(selfPath().c_str(), needed, sizeof needed), BUILD_FAMILY);
  EXPECT_STREQ(needed, BUILD_LIBRARY);
  // A program of no MPI library, a script, a file that is not there.
  for (const char* path : {"/bin/true", "/usr/bin/ldd", "/no/such/program"}) {
    EXPECT_EQ(neededMpiFamily(path, needed, sizeof needed), LibraryFamily::OTHER_FAMILY) << path;
    EXPECT_STREQ(needed, "") << path;
  }
  EXPECT_EQ(neededMpiFamily(selfPath().c_str(), nullptr, 0), BUILD_FAMILY);
}

// A file cut anywhere names no library and is read without harm.
TEST(NeededMpiFamily, AFileCutShortNamesNone) {
  const std::string self = selfPath();
  for (const std::size_t size : {0UL, 16UL, 64UL, 4096UL}) {
    const std::string path = cutShort(self, size, "nevi_elf_cut_" + std::to_string(size));
    EXPECT_EQ(neededMpiFamily(path.c_str(), nullptr, 0), LibraryFamily::OTHER_FAMILY) << size;
    std::filesystem::remove(path);
  }
}

}  // namespace
