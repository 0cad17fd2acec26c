// libFuzzer target for printDescription, on any description with any
// reported length (see tests/reliability/fuzz_input.h for the input layout).
// The text sits in a heap buffer of its exact size, so reading past its end
// is caught. The layout opens and closes with a newline, never writes a NUL,
// writes each character of the text at most once (a marker becomes a
// four-character break, a wrap adds one) and leaves the description as it was.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "nevi_info/base/markup/layout.h"
#include "tests/reliability/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const nevi_fuzz::DescriptionInput input = nevi_fuzz::decodeDescription(data, size);
  const char* description = input.description.get();
  const std::unique_ptr<char[]> original =
      nevi_fuzz::heapText(reinterpret_cast<const uint8_t*>(description), input.size);

  nevi_fuzz::CapturedStream layout;
  printDescription(layout.stream(), description, input.descLen);
  size_t written = 0;
  const char* text = layout.finish(&written);

  const size_t length = std::strlen(description);
  NEVI_FUZZ_CHECK(written >= 1 && text[0] == '\n' && text[written - 1] == '\n');
  NEVI_FUZZ_CHECK(std::memchr(text, '\0', written) == nullptr);
  NEVI_FUZZ_CHECK(written <= 6 + 5 * length);
  if (input.descLen <= 1) NEVI_FUZZ_CHECK(written == 1);
  NEVI_FUZZ_CHECK(std::memcmp(original.get(), description, input.size + 1) == 0);
  return 0;
}
