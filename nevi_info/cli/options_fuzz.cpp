// libFuzzer target for the option parser. The input is split into arguments
// at its NUL bytes (the program name comes first, as on a command line).
// Whatever the arguments, the parser gives a request whose operation and
// mode are among the known ones, whose level is 1, 5 or 8 and whose
// argument, when it has one, is one of the arguments of at most 511 bytes;
// or it names the rejected argument or option, which is one of the
// arguments.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "nevi_info/cli/options.h"
#include "tests/reliability/fuzz_input.h"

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
  const auto isArgument = [&](const char* text) {
    for (size_t i = 1; i < argv.size(); ++i) {
      if (argv[i] == text) return true;
    }
    return false;
  };

  Request request;
  const Failure failure = parseArguments(static_cast<int>(argv.size()), argv.data(), &request);

  NEVI_FUZZ_CHECK(request.operation <= Operation::HELP);
  NEVI_FUZZ_CHECK(request.mode <= OutputMode::JSON);
  NEVI_FUZZ_CHECK(request.level == 1 || request.level == 5 || request.level == 8);
  if (!failure) {
    const bool objects = request.operation == Operation::PVARS ||
                         request.operation == Operation::EVENTS ||
                         request.operation == Operation::COMPARE;
    const bool takesArgument =
        request.operation == Operation::LOOKUP || request.operation == Operation::CATEGORY_VIEW ||
        request.operation == Operation::FIND || (objects && request.selection != Operation::LIST);
    // Performance variables, events and snapshots compared are listed,
    // looked up or searched, and never shown as values; other operations
    // select nothing. The snapshots compared are arguments of the command line.
    NEVI_FUZZ_CHECK(objects || request.selection == Operation::LIST);
    NEVI_FUZZ_CHECK(!objects || request.mode != OutputMode::VALUES);
    NEVI_FUZZ_CHECK(takesArgument == (request.argument != nullptr));
    NEVI_FUZZ_CHECK((request.operation == Operation::COMPARE) == (request.fileCount > 0));
    for (int i = 0; i < request.fileCount; ++i) NEVI_FUZZ_CHECK(isArgument(request.files[i]));
    if (request.argument != nullptr) {
      NEVI_FUZZ_CHECK(isArgument(request.argument));
      NEVI_FUZZ_CHECK(std::strlen(request.argument) <= MAX_OPTION_VALUE);
    }
  } else {
    NEVI_FUZZ_CHECK(
        failure.kind == FailureKind::UNKNOWN_OPTION || failure.kind == FailureKind::MISSING_WORD ||
        failure.kind == FailureKind::TOO_LONG || failure.kind == FailureKind::NOT_COMBINED ||
        failure.kind == FailureKind::NOT_WITH_RANKS || failure.kind == FailureKind::NOT_TOGETHER ||
        failure.kind == FailureKind::MISSING_FILE || failure.kind == FailureKind::ONLY_WITH_CHECK ||
        failure.kind == FailureKind::MISSING_PROGRAM);
    NEVI_FUZZ_CHECK(isArgument(failure.what));
    NEVI_FUZZ_CHECK(request.operation == Operation::HELP);
  }
  return 0;
}
