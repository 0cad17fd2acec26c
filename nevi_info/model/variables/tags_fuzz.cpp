// libFuzzer target for the four readers of description tags: extractAlias,
// printDefault, requiredLevel and aliasMatches, on any description, with any
// reported length (true, smaller, negative, far larger, counting embedded
// NULs) and any requested name (see tests/reliability/fuzz_input.h for the
// input layout). Texts sit in heap buffers of their exact size, so reading
// past a text's end is caught. None of them changes the description.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "nevi_info/base/markup/tags.h"
#include "nevi_info/model/variables/level.h"
#include "tests/reliability/fuzz_input.h"

namespace {

constexpr int NAME_FIELD = 256;
constexpr unsigned char PATTERN = 0xA5;

void checkAlias(const char* description, int descLen) {
  // Exactly the 256-character field the entries use, filled with a pattern
  // that a NUL-less or overlong copy would leave or overrun.
  std::unique_ptr<char[]> name(new char[NAME_FIELD]);
  std::memset(name.get(), PATTERN, NAME_FIELD);
  const int found = extractAlias(name.get(), description, descLen);
  NEVI_FUZZ_CHECK(found == 0 || found == 1);
  if (found == 1) {
    NEVI_FUZZ_CHECK(std::memchr(name.get(), '\0', NAME_FIELD) != nullptr);
  } else {
    for (int i = 0; i < NAME_FIELD; ++i)
      NEVI_FUZZ_CHECK(static_cast<unsigned char>(name[i]) == PATTERN);
  }
}

void checkDefault(const char* description, int descLen) {
  nevi_fuzz::CapturedStream cell;
  printDefault(cell.stream(), description, descLen);
  size_t size = 0;
  const char* text = cell.finish(&size);
  NEVI_FUZZ_CHECK(size >= 1 && text[size - 1] == ' ');
  NEVI_FUZZ_CHECK(std::memchr(text, '\0', size) == nullptr);
  // Without any "@" there is no tag: the cell is the 13-character "not defined".
  if (std::strchr(description, '@') == nullptr) {
    NEVI_FUZZ_CHECK(size == 13 && std::memcmp(text, "not defined  ", 13) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const nevi_fuzz::DescriptionInput input = nevi_fuzz::decodeDescription(data, size);
  const char* description = input.description.get();
  const std::unique_ptr<char[]> original =
      nevi_fuzz::heapText(reinterpret_cast<const uint8_t*>(description), input.size);

  checkAlias(description, input.descLen);
  checkDefault(description, input.descLen);

  const Level level = requiredLevel(description);
  NEVI_FUZZ_CHECK(level == LEVEL_BASIC || level == LEVEL_EXPERT || level == LEVEL_HIDDEN);

  const int matches = aliasMatches(description, input.name.get());
  NEVI_FUZZ_CHECK(matches == 0 || matches == 1);
  if (std::strstr(description, "@Alias:# ") == nullptr) NEVI_FUZZ_CHECK(matches == 0);

  NEVI_FUZZ_CHECK(std::memcmp(original.get(), description, input.size + 1) == 0);
  return 0;
}
