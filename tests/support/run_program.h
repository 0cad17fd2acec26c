#pragma once

// Runs a program as a child process and collects what it wrote, for tests
// that check a whole run: output bytes, diagnostics and exit status.

#include <string>
#include <utility>
#include <vector>

namespace nevi_test {

struct ProgramResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status 0..255, or 128 + signal number
};

/// Runs `path` with `args` (argv[0] is `path`, not part of `args`) and with the
/// caller's environment, in which each pair of `env` is set or overridden.
/// NEVI_INFO_SHOW_HIDDEN is removed unless `env` sets it, so the environment
/// of whoever runs the tests cannot change what the program shows. Standard
/// input is /dev/null. A later pair of `env` overrides an earlier one. When `stdoutPath` is not
/// empty, standard output goes to that file (for example /dev/full) and `out` stays empty. When
/// `inheritEnvironment` is false the child gets `env` alone and nothing of the caller's, for runs
/// that read every variable they are given. Throws std::system_error when the program cannot be
/// started.
ProgramResult runProgram(const std::string& path, const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& env = {},
                         const std::string& stdoutPath = "", bool inheritEnvironment = true);

}  // namespace nevi_test
