#pragma once

#include <cstdio>

/// The whole run after the program name: parse, usage, the environment
/// override, exactly one operation, its output on `out` and diagnostics on
/// `err`. Returns the exit status.
int runInfo(int argc, const char* const* argv, std::FILE* out, std::FILE* err);
