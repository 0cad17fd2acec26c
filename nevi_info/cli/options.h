#pragma once

constexpr int OPTION_TEXT_SIZE = 512;

/// The parsed command line. "none" and "categories" are sentinels held in
/// the same fields as the user's values and compared as text.
struct InfoOptions {
  char showHelp;
  int verbosityLevel;
  char variableName[OPTION_TEXT_SIZE];
  char outputFormat[OPTION_TEXT_SIZE];
  char categoryName[OPTION_TEXT_SIZE];
};

/// Fills `options` from the command line (argv[0] is the program name).
/// Returns 0 when every argument was accepted, -1 when one was rejected; the
/// rejection has then been reported on standard error.
int parseArguments(int argc, const char* const* argv, InfoOptions* options);

/// Writes the usage text to standard error.
void printUsage();

/// The whole run after the program name: parse, usage, the environment
/// override, exactly one operation. Returns the exit status.
int runInfo(int argc, const char* const* argv);
