#pragma once

// Runs the program linked with the fake tool interface on a catalog given as
// text, and returns what it wrote together with the calls it made, so a test
// can check a whole run against any library behaviour the catalog describes.

#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace nevi_test {

struct FakeRun {
  ProgramResult result;
  std::vector<std::string> calls;  // the call record, one call a line
};

/// Runs the program over the fake tool interface with `args` on `catalog`
/// (the fake's catalog format), logging its calls; `options` as for
/// runProgram, to which the catalog and the call record are added.
FakeRun runFake(const std::vector<std::string>& args, const std::string& catalog,
                const RunOptions& options = {});

}  // namespace nevi_test
