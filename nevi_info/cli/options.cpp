#include "nevi_info/cli/options.h"

#include <cstdio>
#include <cstring>

namespace {

void setText(char* field, const char* text) { std::snprintf(field, OPTION_TEXT_SIZE, "%s", text); }

// An argument after -v or -c is its value unless it could be an option:
// any '-' in it, not only a leading one, makes it an option word.
bool isValue(const char* argument) { return std::strchr(argument, '-') == nullptr; }

void resetOptions(InfoOptions* options) {
  options->showHelp = 0;
  options->verbosityLevel = LEVEL_BASIC;
  setText(options->variableName, "none");
  setText(options->outputFormat, "short");
  setText(options->categoryName, "none");
  setText(options->searchWord, "none");
  options->jsonOutput = 0;
  options->checkEnvironment = 0;
  options->showVersion = 0;
}

bool isVariableOption(const char* argument) {
  return equals(argument, "-v") || equals(argument, "-variable");
}

bool isCategoryOption(const char* argument) {
  return equals(argument, "-c") || equals(argument, "-category");
}

bool takesValue(const char* argument) {
  return isVariableOption(argument) || isCategoryOption(argument) || equals(argument, "-find");
}

// -v, -c and -find: the format becomes "list", and the next argument is
// consumed as the value when it is one. -find cannot go without a word.
int takeValueOption(int argc, const char* const* argv, int* i, InfoOptions* options,
                    std::FILE* err) {
  const char* argument = argv[*i];
  setText(options->outputFormat, "list");
  const char* value = (*i + 1 < argc && isValue(argv[*i + 1])) ? argv[*i + 1] : nullptr;
  if (value == nullptr && equals(argument, "-find")) {
    std::fprintf(err, "Option \"%s\" needs a word to search for\n", argument);
    return -1;
  }
  if (value != nullptr && std::strlen(value) >= OPTION_TEXT_SIZE) {
    std::fprintf(err, "Value of option \"%s\" is longer than %d characters\n", argument,
                 OPTION_TEXT_SIZE - 1);
    return -1;
  }
  if (value != nullptr) ++*i;
  if (isVariableOption(argument)) {
    setText(options->variableName, value != nullptr ? value : "none");
    if (value != nullptr) options->verbosityLevel = LEVEL_EXPERT;
  } else if (isCategoryOption(argument)) {
    setText(options->categoryName, value != nullptr ? value : "categories");
  } else {
    setText(options->searchWord, value);
  }
  return 0;
}

// The options that take no value; false when `argument` is none of them.
bool applyFlag(const char* argument, InfoOptions* options) {
  if (equals(argument, "-a") || equals(argument, "-all")) {
    setText(options->outputFormat, "full");
  } else if (equals(argument, "-e") || equals(argument, "-expert")) {
    options->verbosityLevel = LEVEL_EXPERT;
  } else if (equals(argument, "-h") || equals(argument, "-help")) {
    options->showHelp = 1;
  } else if (equals(argument, "-values")) {
    setText(options->outputFormat, "values");
  } else if (equals(argument, "-json")) {
    options->jsonOutput = 1;
  } else if (equals(argument, "-check")) {
    options->checkEnvironment = 1;
  } else if (equals(argument, "-version")) {
    options->showVersion = 1;
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool equals(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

int parseArguments(int argc, const char* const* argv, InfoOptions* options, std::FILE* err) {
  resetOptions(options);
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (takesValue(argument)) {
      if (takeValueOption(argc, argv, &i, options, err) != 0) return -1;
    } else if (!applyFlag(argument, options)) {
      std::fprintf(err, "Unrecognized command line argument \"%s\"\n", argument);
      return -1;
    }
  }
  return 0;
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
      "[-version] to show the versions of this program and of the MPI library\n",
      err);
}
