#pragma once

// Runs the program linked with the fake tool interface on a catalog given as
// text, and returns what it wrote together with the calls it made, so a test
// can check a whole run against a library that fails or lies.

#include <string>
#include <utility>
#include <vector>

#include "tests/support/call_record.h"
#include "tests/support/run_program.h"

namespace nevi_reliability {

struct FakeRun {
  nevi_test::ProgramResult result;
  std::vector<std::string> calls;  // the call record, one call a line
};

/// Runs NEVI_INFO_FAKE_PATH with `args` on `catalog` (the fake's catalog
/// format), logging its calls. `stdoutPath` as for nevi_test::runProgram.
FakeRun runFake(const std::vector<std::string>& args, const std::string& catalog,
                const std::vector<std::pair<std::string, std::string>>& env = {},
                const std::string& stdoutPath = "");

/// How many times `call` (the first word of a record line) was made.
int countCalls(const std::vector<std::string>& calls, const std::string& call);

/// Empty when the tool interface was opened exactly once, before every other
/// tool-interface call, and closed exactly once, after all of them; otherwise
/// what is wrong.
std::string sessionFault(const std::vector<std::string>& calls);

using nevi_test::joinLines;

/// A directory under the test's temporary directory, removed with everything
/// in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace nevi_reliability
