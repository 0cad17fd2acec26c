/*
 * Each run gets its own scratch directory, holding the catalog and the call record, whose paths
 * reach the program through its environment.
 */
#include "tests/support/fake_run.h"

#include <algorithm>
#include <fstream>

#include "tests/support/fixture.h"
#include "tests/support/temp_dir.h"

namespace nevi_test {

FakeRun runFake(const std::vector<std::string>& args, const std::string& catalog,
                const RunOptions& options) {
  const TempDir dir;
  const std::filesystem::path catalogPath = dir.path() / "catalog";
  const std::filesystem::path logPath = dir.path() / "calls";
  std::ofstream(catalogPath, std::ios::binary) << catalog;
  RunOptions fakeOptions = options;
  // Appended last, so these pairs override any the caller gave under the same names.
  fakeOptions.env.emplace_back("NEVI_FAKE_CATALOG", catalogPath.string());
  fakeOptions.env.emplace_back("NEVI_FAKE_LOG", logPath.string());
  FakeRun run;
  run.result = runProgram(NEVI_INFO_FAKE_PATH, args, fakeOptions);
  const std::string record = readFile(logPath);
  for (size_t start = 0; start < record.size();) {
    // A last line without a newline is kept: "a\nb" yields "a" and "b", then start becomes 4 and
    // the loop ends.
    const size_t end = std::min(record.find('\n', start), record.size());
    run.calls.push_back(record.substr(start, end - start));
    start = end + 1;
  }
  return run;
}

}  // namespace nevi_test
