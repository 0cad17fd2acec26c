#pragma once

#include <cstdio>

#include "nevi_info/base/error/failure.h"
#include "nevi_info/output/printers/request.h"

/// The longest name or word an option takes, in bytes.
constexpr int MAX_OPTION_VALUE = 511;

/// Parses the command line (argv[0] is the program name) into `request`,
/// once: the operation, the name or word it was given, the output mode and
/// the level. `request->argument` points into `argv`.
///
/// -v and -c take the next argument as their name when it holds no '-';
/// "-v none", "-c none" and "-c categories" keep their documented meaning
/// (every variable, no category, the category index). -find takes the next
/// argument as its word, whatever it is, unless it begins with '-'.
/// -values and -json choose how the selected variables are printed wherever
/// they stand; between -a and -values the last one wins.
///
/// Returns the first argument rejected (UNKNOWN_OPTION, MISSING_WORD or
/// TOO_LONG), or the two options that ask for operations excluding each
/// other (NOT_TOGETHER, NOT_COMBINED, NOT_WITH_RANKS), or no failure. After
/// a rejection the request still says whether -json was asked for, so the
/// rejection can be its document.
Failure parseArguments(int argc, const char* const* argv, Request* request);

/// Writes the usage text to `err`.
void printUsage(std::FILE* err);
