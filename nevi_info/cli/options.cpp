#include "nevi_info/cli/options.h"

#include <cstring>

namespace {

bool equals(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// What -c last said: nothing, the index, or one category.
enum class CategoryChoice : unsigned char { NONE, INDEX, NAME };

// The things a command line can ask for that exclude each other, in part:
// the operations that take no selection, the two kinds of objects, the
// selections (-v NAME, -c, -find), and the snapshots taken and compared.
enum Asked : unsigned char {
  CHECK,
  CHANGED,
  VERSION,
  PVARS,
  EVENTS,
  LOOKUP,
  CATEGORY,
  FIND,
  COMPARE,
  SNAPSHOT,
  ASKED
};

// Which of them can go together: the check, -changed and -version each run
// alone; -pvars and -events select with -v NAME or -find, and the last of
// them chooses the objects; a category wins over a lookup (as it always
// has), but -find narrows nothing else. -pvars and -events with -c keep
// their own refusal. A comparison is narrowed by -v NAME, -c NAME or -find
// as a listing is; a snapshot holds everything and takes none of them.
constexpr bool TOGETHER[ASKED][ASKED] = {
    //          CHECK  CHANGED VERSION PVARS  EVENTS LOOKUP CATEGORY FIND  COMPARE SNAPSHOT
    /*CHECK*/ {true, false, false, false, false, false, false, false, false, false},
    /*CHANGED*/ {false, true, false, false, false, false, false, false, false, false},
    /*VERSION*/ {false, false, true, false, false, false, false, false, false, false},
    /*PVARS*/ {false, false, false, true, true, true, true, true, false, false},
    /*EVENTS*/ {false, false, false, true, true, true, true, true, false, false},
    /*LOOKUP*/ {false, false, false, true, true, true, true, false, true, false},
    /*CATEGORY*/ {false, false, false, true, true, true, true, false, true, false},
    /*FIND*/ {false, false, false, true, true, false, false, true, true, false},
    /*COMPARE*/ {false, false, false, false, false, true, true, true, true, false},
    /*SNAPSHOT*/ {false, false, false, false, false, false, false, false, false, true},
};

// Where each thing was asked for: the option as typed and its position;
// null when it was not asked for, or a later option took it back.
struct AskedAt {
  const char* option = nullptr;
  int position = 0;
};

// Everything the options said, before it is resolved into one request.
struct Seen {
  bool help = false;
  bool helpOnOutput = false;  // --help: the usage text goes to standard output
  bool version = false;
  bool check = false;
  bool changed = false;
  const char* init = nullptr;  // -init, as given
  bool json = false;
  bool ranks = false;
  // The first option that is neither -ranks, -json, -snapshot nor -h:
  // -ranks takes no other, since the comparison reads every variable
  // whatever the others say.
  const char* notWithRanks = nullptr;
  bool values = false;                    // the last of -a and -values was -values
  OutputMode format = OutputMode::TABLE;  // TABLE, LIST or FULL
  const char* variable = nullptr;         // -v NAME
  CategoryChoice category = CategoryChoice::NONE;
  const char* categoryName = nullptr;  // -c NAME
  const char* word = nullptr;          // -find WORD
  Level level = LEVEL_BASIC;
  const char* objects = nullptr;  // the last of -pvars and -events
  bool snapshot = false;
  const char* const* files = nullptr;  // -compare FILE...
  int fileCount = -1;                  // -1: no -compare
  AskedAt asked[ASKED];
};

// Keeps where `what` was first asked for.
void noteAsked(Asked what, const char* option, int position, Seen* seen) {
  if (seen->asked[what].option == nullptr) seen->asked[what] = {option, position};
}

bool isVariableOption(const char* argument) {
  return equals(argument, "-v") || equals(argument, "-variable");
}

bool isCategoryOption(const char* argument) {
  return equals(argument, "-c") || equals(argument, "-category");
}

bool isFindOption(const char* argument) { return equals(argument, "-find"); }

// Keeps the first option that -ranks cannot be given with.
void noteOption(const char* argument, Seen* seen) {
  const bool allowed = equals(argument, "-ranks") || equals(argument, "-json") ||
                       equals(argument, "-snapshot") || equals(argument, "-h") ||
                       equals(argument, "-help") || equals(argument, "--help");
  if (!allowed && seen->notWithRanks == nullptr) seen->notWithRanks = argument;
}

// The next argument, when the option at `i` takes it as its value: a name
// after -v or -c holds no '-' anywhere; a word after -find only must not
// begin with one, which would make it an option.
const char* valueAfter(int argc, const char* const* argv, int i) {
  if (i + 1 >= argc) return nullptr;
  const char* next = argv[i + 1];
  if (isFindOption(argv[i])) return next[0] != '-' ? next : nullptr;
  return std::strchr(next, '-') == nullptr ? next : nullptr;
}

// -v, -c and -find: the format becomes the list, and the next argument is
// consumed as the value when it is one.
Failure takeValueOption(int argc, const char* const* argv, int* i, Seen* seen) {
  const char* option = argv[*i];
  const int position = *i;
  const char* value = valueAfter(argc, argv, *i);
  if (value == nullptr && isFindOption(option)) {
    return makeFailure(FailureKind::MISSING_WORD, option);
  }
  if (value != nullptr && std::strlen(value) > MAX_OPTION_VALUE) {
    return makeFailure(FailureKind::TOO_LONG, option, MAX_OPTION_VALUE);
  }
  if (value != nullptr) ++*i;
  seen->format = OutputMode::LIST;
  if (isVariableOption(option)) {
    seen->variable = value != nullptr && !equals(value, "none") ? value : nullptr;
    if (value != nullptr) seen->level = LEVEL_EXPERT;
    // A -v without a name takes back the lookup an earlier one asked for.
    seen->asked[LOOKUP] = seen->variable != nullptr ? AskedAt{option, position} : AskedAt{};
  } else if (isCategoryOption(option)) {
    if (value == nullptr || equals(value, "categories")) {
      seen->category = CategoryChoice::INDEX;
    } else {
      seen->category = equals(value, "none") ? CategoryChoice::NONE : CategoryChoice::NAME;
      seen->categoryName = value;
    }
    seen->asked[CATEGORY] =
        seen->category != CategoryChoice::NONE ? AskedAt{option, position} : AskedAt{};
  } else {
    seen->word = value;
    noteAsked(FIND, option, position, seen);
  }
  return Failure();
}

// The options that take no value; false when `argument` is none of them.
bool applyFlag(const char* argument, int position, Seen* seen) {
  if (equals(argument, "-a") || equals(argument, "-all")) {
    seen->format = OutputMode::FULL;
    seen->values = false;
  } else if (equals(argument, "-e") || equals(argument, "-expert")) {
    seen->level = LEVEL_EXPERT;
  } else if (equals(argument, "-h") || equals(argument, "-help")) {
    seen->help = true;
  } else if (equals(argument, "--help")) {
    // As GNU tools answer it: what was asked for is the output itself.
    seen->help = true;
    seen->helpOnOutput = true;
  } else if (equals(argument, "-values")) {
    seen->values = true;
  } else if (equals(argument, "-json")) {
    seen->json = true;
  } else if (equals(argument, "-check")) {
    seen->check = true;
    noteAsked(CHECK, argument, position, seen);
  } else if (equals(argument, "-changed")) {
    seen->changed = true;
    noteAsked(CHANGED, argument, position, seen);
  } else if (equals(argument, "-init")) {
    seen->init = argument;
  } else if (equals(argument, "-version") || equals(argument, "--version")) {
    seen->version = true;
    noteAsked(VERSION, argument, position, seen);
  } else if (equals(argument, "-pvars") || equals(argument, "-events")) {
    seen->objects = argument;
    noteAsked(equals(argument, "-pvars") ? PVARS : EVENTS, argument, position, seen);
  } else if (equals(argument, "-ranks")) {
    seen->ranks = true;
  } else if (equals(argument, "-snapshot")) {
    seen->snapshot = true;
    noteAsked(SNAPSHOT, argument, position, seen);
  } else {
    return false;
  }
  return true;
}

// -compare: every argument after it up to the next option names a snapshot.
Failure takeFiles(int argc, const char* const* argv, int* i, Seen* seen) {
  const int first = *i + 1;
  noteAsked(COMPARE, argv[*i], *i, seen);
  while (*i + 1 < argc && argv[*i + 1][0] != '-') ++*i;
  seen->files = argv + first;
  seen->fileCount = *i + 1 - first;
  if (seen->fileCount == 0) return makeFailure(FailureKind::MISSING_FILE, argv[first - 1]);
  return Failure();
}

// What -v NAME, -c NAME (where `byCategory`) or -find WORD narrow an
// operation on many objects to.
void narrow(const Seen& seen, bool byCategory, Request* request) {
  if (seen.variable != nullptr) {
    request->selection = Operation::LOOKUP;
    request->argument = seen.variable;
  } else if (byCategory && seen.category == CategoryChoice::NAME) {
    request->selection = Operation::CATEGORY_VIEW;
    request->argument = seen.categoryName;
  } else if (seen.word != nullptr) {
    request->selection = Operation::FIND;
    request->argument = seen.word;
  }
}

// -json, -values or the format; a snapshot of a job is a document too.
OutputMode modeOf(const Seen& seen) {
  if (seen.json || (seen.ranks && seen.snapshot)) return OutputMode::JSON;
  return seen.values ? OutputMode::VALUES : seen.format;
}

Request resolve(const Seen& seen) {
  Request request;
  request.level = seen.level;
  request.mode = modeOf(seen);
  if (seen.help) {
    request.operation = Operation::HELP;
    request.usageOnOutput = seen.helpOnOutput;
  } else if (seen.ranks) {
    request.operation = Operation::RANKS;
    request.jobSnapshot = seen.snapshot;
  } else if (seen.fileCount >= 0) {
    request.operation = Operation::COMPARE;
    request.files = seen.files;
    request.fileCount = seen.fileCount;
    request.level = LEVEL_HIDDEN;
    narrow(seen, true, &request);
    if (request.mode != OutputMode::JSON) {
      request.mode = seen.format == OutputMode::FULL ? OutputMode::FULL : OutputMode::LIST;
    }
  } else if (seen.snapshot) {
    request.operation = Operation::SNAPSHOT;
    request.mode = OutputMode::JSON;
    request.level = LEVEL_HIDDEN;
  } else if (seen.version) {
    request.operation = Operation::VERSION;
  } else if (seen.check) {
    request.operation = Operation::CHECK;
    request.initTrial = seen.init != nullptr;
  } else if (seen.objects != nullptr) {
    request.operation = equals(seen.objects, "-pvars") ? Operation::PVARS : Operation::EVENTS;
    narrow(seen, false, &request);
    // Values are read for control variables only: these show list entries.
    if (request.mode == OutputMode::VALUES) request.mode = OutputMode::LIST;
  } else if (seen.changed) {
    request.operation = Operation::CHANGED;
  } else if (seen.category == CategoryChoice::INDEX) {
    request.operation = Operation::CATEGORY_INDEX;
  } else if (seen.category == CategoryChoice::NAME) {
    request.operation = Operation::CATEGORY_VIEW;
    request.argument = seen.categoryName;
  } else if (seen.variable != nullptr) {
    request.operation = Operation::LOOKUP;
    request.argument = seen.variable;
  } else if (seen.word != nullptr) {
    request.operation = Operation::FIND;
    request.argument = seen.word;
  }
  return request;
}

// The first pair of things asked for that cannot go together, taken in the
// order the command line gives them: the earlier one is `what`, the later
// one `subject`.
Failure excluded(const Seen& seen) {
  Asked order[ASKED];
  int count = 0;
  for (int what = 0; what < ASKED; ++what) {
    if (seen.asked[what].option == nullptr) continue;
    int at = count++;
    for (; at > 0 && seen.asked[order[at - 1]].position > seen.asked[what].position; --at) {
      order[at] = order[at - 1];
    }
    order[at] = static_cast<Asked>(what);
  }
  for (int later = 1; later < count; ++later) {
    for (int earlier = 0; earlier < later; ++earlier) {
      if (TOGETHER[order[earlier]][order[later]]) continue;
      Failure failure = makeFailure(FailureKind::NOT_TOGETHER, seen.asked[order[earlier]].option);
      failure.subject = seen.asked[order[later]].option;
      return failure;
    }
  }
  return Failure();
}

// A rejected command line: the request prints the usage text, as a JSON
// document when -json was given anywhere (the arguments from `rest` on were
// not read yet).
Failure reject(const Failure& failure, int argc, const char* const* argv, int rest, Seen* seen,
               Request* request) {
  *request = Request{};
  request->operation = Operation::HELP;
  for (int j = rest; j < argc; ++j) {
    if (equals(argv[j], "-json")) seen->json = true;
  }
  if (seen->json) request->mode = OutputMode::JSON;
  return failure;
}

// -record at `i`: what follows is the application's, not the program's, and
// no option before it has a meaning for the application's run.
Failure takeApplication(int argc, const char* const* argv, int i, Seen* seen, Request* request) {
  Failure failure;
  if (i + 1 >= argc) {
    failure = makeFailure(FailureKind::MISSING_PROGRAM, argv[i]);
  } else if (i > 1) {
    failure = makeFailure(FailureKind::NOT_TOGETHER, argv[1]);
    failure.subject = argv[i];
  } else {
    *request = Request{};
    request->operation = Operation::RECORD;
    request->application = argv + i + 1;
    return failure;
  }
  return reject(failure, argc, argv, argc, seen, request);
}

}  // namespace

Failure parseArguments(int argc, const char* const* argv, Request* request) {
  Seen seen;
  for (int i = 1; i < argc; ++i) {
    Failure failure;
    if (equals(argv[i], "-record")) return takeApplication(argc, argv, i, &seen, request);
    if (isVariableOption(argv[i]) || isCategoryOption(argv[i]) || isFindOption(argv[i])) {
      noteOption(argv[i], &seen);
      failure = takeValueOption(argc, argv, &i, &seen);
    } else if (applyFlag(argv[i], i, &seen)) {
      noteOption(argv[i], &seen);
    } else if (equals(argv[i], "-compare")) {
      noteOption(argv[i], &seen);
      failure = takeFiles(argc, argv, &i, &seen);
    } else {
      failure = makeFailure(FailureKind::UNKNOWN_OPTION, argv[i]);
    }
    if (failure) return reject(failure, argc, argv, i + 1, &seen, request);
  }
  if (seen.ranks && !seen.help && seen.notWithRanks != nullptr) {
    return reject(makeFailure(FailureKind::NOT_WITH_RANKS, seen.notWithRanks), argc, argv, argc,
                  &seen, request);
  }
  // Categories list control variables; there is no category view of the
  // other kinds, so asking for both is a mistake, not a choice.
  if (seen.objects != nullptr && seen.category != CategoryChoice::NONE) {
    *request = Request{};
    request->operation = Operation::HELP;
    if (seen.json) request->mode = OutputMode::JSON;
    return makeFailure(FailureKind::NOT_COMBINED, seen.objects);
  }
  // Two operations that exclude each other are a mistake too: running one
  // of them and passing over the other would leave the user believing both ran.
  if (!seen.help) {
    if (Failure failure = excluded(seen)) {
      return reject(failure, argc, argv, argc, &seen, request);
    }
  }
  *request = resolve(seen);
  // -init says how -check judges; with any other operation it would be
  // passed over without a word.
  if (seen.init != nullptr && request->operation != Operation::CHECK &&
      request->operation != Operation::HELP) {
    return reject(makeFailure(FailureKind::ONLY_WITH_CHECK, seen.init), argc, argv, argc, &seen,
                  request);
  }
  return Failure();
}

void printUsage(std::FILE* err) {
  std::fputs(
      "Usage: nevi_info [options] [parameters]\n"
      "[-a|-all] to show all NEVI variables \n"
      "[-h|-help] to show this message \n"
      "[-v|-variable] [variable name] to show all variables or variable description by its name\n"
      "[-c|-category] [category name] to show all categories or variables in category with such "
      "name\n"
      "[-e|-expert] to show expert variables\n"
      "[-values] to show the value each variable holds now, as NAME = VALUE\n"
      "[-find] [word] to show the variables whose name or description holds the word\n"
      "[-check] to check the environment's settings of control variables\n"
      "[-json] to print the result as one JSON document\n"
      "[-version] to show the versions of this program and of the MPI library\n"
      "[-pvars] to show the performance variables instead of the control variables\n"
      "[-events] to show the event types and their sources instead of the control variables\n"
      "[-ranks] to compare every process of the MPI job it runs in (under mpiexec)\n"
      "[-changed] to show each variable whose value is not its default, and where it comes "
      "from\n"
      "[-snapshot] to write everything a later comparison needs, as one JSON document\n"
      "[-compare] OLD [NEW...] to compare snapshots with each other, or one with the library\n"
      "[-init] with -check, to call each setting MPI_Init starts with ok (MPI_Init)\n"
      "[-record] PROGRAM [ARGS...] to run an MPI application and record its job from inside it "
      "(under mpiexec)\n"
      "Options may come in any order: -values and -json apply wherever they stand,\n"
      "and of -a and -values the last one wins.\n",
      err);
}
