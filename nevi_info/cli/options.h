#pragma once

#include <cstdio>

#include "nevi_info/variables/level.h"

constexpr int OPTION_TEXT_SIZE = 512;

/// The parsed command line. "none" and "categories" are sentinels held in
/// the same fields as the user's values and compared as text. The output
/// format is "short", "list", "full" or "values"; the last option that sets
/// one wins.
struct InfoOptions {
  char showHelp;
  Level verbosityLevel;
  char variableName[OPTION_TEXT_SIZE];
  char outputFormat[OPTION_TEXT_SIZE];
  char categoryName[OPTION_TEXT_SIZE];
  char searchWord[OPTION_TEXT_SIZE];  // "none" when nothing is searched for
  char jsonOutput;                    // -json: one JSON document instead of text
  char checkEnvironment;              // -check
  char showVersion;                   // -version
};

/// Fills `options` from the command line (argv[0] is the program name).
/// Returns 0 when every argument was accepted, -1 when one was rejected; the
/// rejection has then been reported on `err`.
int parseArguments(int argc, const char* const* argv, InfoOptions* options, std::FILE* err);

/// Writes the usage text to `err`.
void printUsage(std::FILE* err);

/// Exact, case-sensitive text equality, as every option word and sentinel
/// is compared.
bool equals(const char* a, const char* b);
