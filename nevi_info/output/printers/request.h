#pragma once

#include "nevi_info/model/variables/level.h"

/// What one run does. The command line is parsed once into a request;
/// nothing after the parser looks at option words again.
enum class Operation : unsigned char {
  LIST,            // every variable the level shows (no option, -a, -v, -values)
  LOOKUP,          // -v NAME: the variable of that name or alias
  CATEGORY_INDEX,  // -c: the names of every category
  CATEGORY_VIEW,   // -c NAME: one category and its variables
  FIND,            // -find WORD: the variables that mention the word
  CHECK,           // -check: the environment's settings judged
  CHANGED,         // -changed: the variables that differ from their defaults
  VERSION,         // -version
  PVARS,           // -pvars: the performance variables
  EVENTS,          // -events: the event types and their sources
  RANKS,           // -ranks: every process of the MPI job compared
  SNAPSHOT,        // -snapshot: everything a later comparison needs, as one document
  COMPARE,         // -compare FILE...: snapshots compared with each other or the library
  RECORD,          // -record PROGRAM ARGS...: the application run with the recorder preloaded
  HELP,            // -h, --help: the usage text only
};

/// How the selected variables are printed: the three text formats, one
/// NAME = VALUE line each, or one JSON document for the whole run.
enum class OutputMode : unsigned char { TABLE, LIST, FULL, VALUES, JSON };

struct Request {
  Operation operation = Operation::LIST;
  /// The name (LOOKUP, CATEGORY_VIEW) or word (FIND) the operation was
  /// given, as on the command line; null for the others.
  const char* argument = nullptr;
  /// PVARS and EVENTS: which of them are shown, as for control variables:
  /// LIST (every one), LOOKUP (the one named `argument`) or FIND (those
  /// holding the word `argument`).
  Operation selection = Operation::LIST;
  OutputMode mode = OutputMode::TABLE;
  Level level = LEVEL_BASIC;
  /// CHECK: MPI_Init itself judges the settings as well, even where the
  /// tool interface already showed each one taken (-init).
  bool initTrial = false;
  /// HELP: the usage text goes to standard output (--help), not to
  /// standard error (-h, which has always written it there).
  bool usageOnOutput = false;
  /// RANKS: the job is written as one snapshot (-ranks -snapshot), not as
  /// the report of what differs.
  bool jobSnapshot = false;
  /// COMPARE: the snapshot files named after -compare, as on the command line.
  const char* const* files = nullptr;
  int fileCount = 0;
  /// RECORD: the application and its arguments, the rest of the command
  /// line (null terminated, as argv is).
  const char* const* application = nullptr;
};

/// The operation's name in the JSON document ("list", "lookup", "find",
/// "category_index", "category", "check", "version", "performance_variables",
/// "events", "ranks", "changed", "snapshot", "compare", "record").
const char* operationName(Operation operation);

/// What a search or lookup of the operation's objects calls one of them
/// ("variable", "category", "performance variable", "event").
const char* objectWord(Operation operation);
