/*
 * Gives each run a fresh directory that holds the catalog in one file and the call record in
 * another, and passes both paths to the program through environment variables. The record is read
 * into memory before the directory is removed, so the returned FakeRun stands on its own. The
 * counting and session checks then work on those lines.
 */
#include "tests/reliability/fake_run.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace nevi_reliability {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> readLines(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// A line without a space is returned whole, since find then gives npos.
std::string firstWord(const std::string& line) { return line.substr(0, line.find(' ')); }

}  // namespace

TempDir::TempDir() {
  std::string pattern = ::testing::TempDir() + "nevi_reliability_XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor, which
  // would end the test process.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

FakeRun runFake(const std::vector<std::string>& args, const std::string& catalog,
                const std::vector<std::pair<std::string, std::string>>& env,
                const std::string& stdoutPath) {
  TempDir dir;
  const std::string catalogPath = dir.path() + "/catalog";
  const std::string logPath = dir.path() + "/calls";
  // The temporary stream closes at the end of this statement, so the catalog is written out before
  // the program starts.
  std::ofstream(catalogPath, std::ios::binary) << catalog;
  std::vector<std::pair<std::string, std::string>> fullEnv = env;
  fullEnv.emplace_back("NEVI_FAKE_CATALOG", catalogPath);
  fullEnv.emplace_back("NEVI_FAKE_LOG", logPath);
  FakeRun run;
  run.result = nevi_test::runProgram(NEVI_INFO_FAKE_PATH, args, fullEnv, stdoutPath);
  run.calls = readLines(logPath);
  return run;
}

int countCalls(const std::vector<std::string>& calls, const std::string& call) {
  int n = 0;
  for (const std::string& line : calls) n += firstWord(line) == call;
  return n;
}

std::string sessionFault(const std::vector<std::string>& calls) {
  // Every run made here runs an operation, so a record without an opening
  // is itself a fault.
  if (countCalls(calls, "MPI_T_init_thread") == 0) return "not opened exactly once";
  return nevi_test::sessionFault(calls);
}

}  // namespace nevi_reliability
