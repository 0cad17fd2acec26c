#pragma once

// Runs a program as a child process and collects what it wrote, for tests
// that check a whole run: output bytes, diagnostics and exit status.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nevi_test {

struct ProgramResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status 0..255, or 128 + signal number
};

// Every member has an initializer, so that a designated initializer such as
// {.stdoutPath = "/dev/full"} may name only the members it sets.
struct RunOptions {
  /// Each pair is set or overridden in the child's environment; a later pair
  /// for the same name wins.
  std::vector<std::pair<std::string, std::string>> env{};
  /// When not empty, standard output goes to this file (for example
  /// /dev/full) and `out` stays empty.
  std::string stdoutPath{};
  /// When set, standard output is closed as soon as this many lines of it
  /// have been read (0: before the child writes anything), as a reader such
  /// as `head -n` does; `out` keeps what was read until then.
  std::optional<int> stdoutLines{};
  /// The child starts with SIGPIPE ignored, as under a shell or service
  /// manager that ignores it; otherwise with its default action.
  bool ignoreSigpipe = false;
  /// The child gets the caller's environment with `env` applied; when false,
  /// `env` alone, so that a run which reads every variable it is given (the
  /// environment check) sees exactly what the test chose.
  bool inheritEnvironment = true;
  /// When not empty, the child starts in this directory (the path of the
  /// program must then be absolute).
  std::string workingDirectory{};
};

/// Runs `path` with `args` (argv[0] is `path`, not part of `args`) and with the
/// caller's environment changed as `options.env` says. NEVI_INFO_SHOW_HIDDEN
/// is removed unless `options.env` sets it, so the environment of whoever runs
/// the tests cannot change what the program shows. Standard input is
/// /dev/null. Throws std::system_error when the program cannot be started.
ProgramResult runProgram(const std::string& path, const std::vector<std::string>& args,
                         const RunOptions& options = {});

}  // namespace nevi_test
