// libFuzzer target for the option parser. The input is split into arguments
// at its NUL bytes (the program name comes first, as on a command line).
// Whatever the arguments, the parser returns 0 or -1, leaves every text
// field NUL-terminated inside its 512 bytes, a level of 1, 5 or 8, one of
// the four format words and flags of 0 or 1, and writes to the stream it is
// given exactly when it rejects: one message that names the rejected
// argument or option.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "nevi_info/cli/options.h"
#include "tests/reliability/fuzz_input.h"

namespace {

bool isOneOf(const char* text, std::initializer_list<const char*> words) {
  for (const char* word : words)
    if (std::strcmp(text, word) == 0) return true;
  return false;
}

bool terminated(const char (&field)[OPTION_TEXT_SIZE]) {
  return std::memchr(field, '\0', sizeof field) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each argument in a heap buffer of its own exact size.
  std::vector<std::unique_ptr<char[]>> arguments;
  arguments.push_back(nevi_fuzz::heapText(reinterpret_cast<const uint8_t*>("nevi_info"), 9));
  size_t start = 0;
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == '\0') {
      if (i > start || i < size) arguments.push_back(nevi_fuzz::heapText(data + start, i - start));
      start = i + 1;
    }
  }
  std::vector<const char*> argv;
  for (const auto& argument : arguments) argv.push_back(argument.get());

  InfoOptions options;
  // Whatever the record held before must not survive.
  std::memset(&options, 0xA5, sizeof options);

  nevi_fuzz::CapturedStream messages;
  const int rc =
      parseArguments(static_cast<int>(argv.size()), argv.data(), &options, messages.stream());
  size_t written = 0;
  const char* text = messages.finish(&written);

  NEVI_FUZZ_CHECK(rc == 0 || rc == -1);
  NEVI_FUZZ_CHECK(options.showHelp == 0 || options.showHelp == 1);
  NEVI_FUZZ_CHECK(options.verbosityLevel == 1 || options.verbosityLevel == 5 ||
                  options.verbosityLevel == 8);
  NEVI_FUZZ_CHECK(terminated(options.variableName));
  NEVI_FUZZ_CHECK(terminated(options.outputFormat));
  NEVI_FUZZ_CHECK(terminated(options.categoryName));
  NEVI_FUZZ_CHECK(terminated(options.searchWord));
  NEVI_FUZZ_CHECK(isOneOf(options.outputFormat, {"short", "list", "full", "values"}));
  NEVI_FUZZ_CHECK(options.jsonOutput == 0 || options.jsonOutput == 1);
  NEVI_FUZZ_CHECK(options.checkEnvironment == 0 || options.checkEnvironment == 1);
  NEVI_FUZZ_CHECK(options.showVersion == 0 || options.showVersion == 1);
  if (rc == 0) {
    NEVI_FUZZ_CHECK(written == 0);
  } else {
    const std::string message(text, written);
    NEVI_FUZZ_CHECK(message.starts_with("Unrecognized command line argument \"") ||
                    message.starts_with("Value of option \"-") ||
                    message == "Option \"-find\" needs a word to search for\n");
    NEVI_FUZZ_CHECK(message.ends_with("\"\n") || message.ends_with(" characters\n") ||
                    message.ends_with(" for\n"));
  }
  return 0;
}
