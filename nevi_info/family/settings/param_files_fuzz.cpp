// libFuzzer target for the readers of settings' texts: the parameter-file
// reader over any bytes (NULs, unclosed comments, lines of any length), and
// the value readers and the judging of both libraries, the misspelt-prefix
// search, the listed words and the component lists over the same bytes as
// one NUL-terminated text. The text sits in a
// heap buffer of its exact size, so reading past its end is caught.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "nevi_info/family/settings/environment.h"
#include "nevi_info/family/settings/param_files.h"
#include "nevi_info/family/verdict/components.h"
#include "nevi_info/family/verdict/judging.h"
#include "nevi_info/family/verdict/listed_words.h"
#include "nevi_info/family/verdict/values.h"
#include "tests/reliability/fuzz_input.h"

namespace {

void checkFile(const char* text, size_t size) {
  ParamReading reading{};
  NEVI_FUZZ_CHECK(readParamText("f", text, size, &reading));
  int lines = 1;
  for (size_t i = 0; i < size; ++i) lines += text[i] == '\n' ? 1 : 0;
  for (int i = 0; i < reading.settingCount; ++i) {
    const FileSetting& s = reading.settings[i];
    NEVI_FUZZ_CHECK(s.line >= 1 && s.line <= lines);
    NEVI_FUZZ_CHECK(s.name[0] != '\0');
    NEVI_FUZZ_CHECK(std::strchr(s.value, '\n') == nullptr);
  }
  for (int i = 0; i < reading.problemCount; ++i) {
    NEVI_FUZZ_CHECK(reading.problems[i].line >= 1 && reading.problems[i].line <= lines);
    NEVI_FUZZ_CHECK(std::strlen(reading.problems[i].text) <= MAX_SHOWN_LINE);
  }
  releaseParamReading(&reading);
}

bool declaresAll(const void* /*context*/, const char* /*variable*/) { return true; }

void checkValue(const char* text) {
  int number = 0;
  mpichInteger(text, &number);
  const int boolean = mpichBoolean(text);
  NEVI_FUZZ_CHECK(boolean >= -1 && boolean <= 1);
  // The judging of the text against what each family may hold, and the
  // search for a misspelt prefix over the text as a name.
  for (const LibraryFamily family :
       {LibraryFamily::OTHER_FAMILY, LibraryFamily::MPICH_FAMILY, LibraryFamily::OPEN_MPI_FAMILY}) {
    for (const HeldKind kind : {HeldKind::SIGNED, HeldKind::UNSIGNED, HeldKind::BOOLEAN,
                                HeldKind::REAL, HeldKind::TEXT}) {
      HeldValue held;
      held.kind = kind;
      held.integer = 16384;
      held.itemName = "warn";
      held.text = "lo";
      judgeHeld(text, family, held);
    }
    MeantName meant{};
    if (findMeantName(family, text, std::strlen(text), declaresAll, nullptr, &meant)) {
      NEVI_FUZZ_CHECK(meant.prefix != nullptr && std::strlen(meant.rest) < MAX_MEANT_NAME);
    }
  }
  ListedWords words;
  readListedWords(text, &words);
  const size_t length = std::strlen(text);
  for (int i = 0; i < words.count; ++i) {
    NEVI_FUZZ_CHECK(words.start[i] >= 0 && words.length[i] >= 0);
    NEVI_FUZZ_CHECK(static_cast<size_t>(words.start[i] + words.length[i]) <= length);
  }
  Components components{};
  considerComponentVariable(&components, "btl", text);
  considerComponentVariable(&components, "btl", "btl_tcp_major_version");
  ComponentListVerdict verdict;
  judgeComponentList(text, components, &verdict);
  if (verdict.item != nullptr) {
    NEVI_FUZZ_CHECK(verdict.item >= text && verdict.item + verdict.itemLength <= text + length);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::unique_ptr<char[]> text = nevi_fuzz::heapText(data, size);
  checkFile(text.get(), size);
  checkValue(text.get());
  return 0;
}
