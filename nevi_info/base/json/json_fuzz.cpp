// libFuzzer target for the JSON writer. The input is split at its NUL bytes
// into texts, as a library's names and descriptions arrive, and the
// document holding them all is written by JsonWriter. Whatever the bytes,
// the written document is valid UTF-8, parses as strict JSON whole, and
// gives back each text made valid UTF-8 as the writer promises: every
// well-formed sequence as it is, every other byte as U+FFFD (worked out
// here independently, from RFC 3629's reading below); a text that is valid
// UTF-8 comes back unchanged.
#include <json-c/json.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "nevi_info/base/json/json.h"
#include "tests/reliability/fuzz_input.h"

namespace {

constexpr std::size_t MAX_TEXTS = 16;

// RFC 3629 read independently of the writer's tables: each sequence is
// decoded, then overlong forms, surrogates and code points beyond U+10FFFF
// are refused.
bool isUtf8(const unsigned char* s, std::size_t n) {
  for (std::size_t i = 0; i < n;) {
    const unsigned lead = s[i];
    std::size_t extra = 0;
    std::uint32_t point = 0;
    std::uint32_t smallest = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, point = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, point = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, point = lead & 0x07, smallest = 0x10000;
    } else {
      return false;
    }
    if (n - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      point = (point << 6) | (s[i + k] & 0x3F);
    }
    if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

bool isUtf8(const std::string& text) {
  return isUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// `text` made valid UTF-8: each well-formed sequence (the first length
// from 1 to 4 that reads as one) as it is, any other byte as U+FFFD.
std::string checkedValid(const std::string& text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  std::string result;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t sequence = 0;
    for (std::size_t length = 1; length <= 4 && i + length <= text.size(); ++length) {
      if (isUtf8(s + i, length)) {
        sequence = length;
        break;
      }
    }
    if (sequence == 0) {
      result += "\xef\xbf\xbd";
      ++i;
    } else {
      result.append(text, i, sequence);
      i += sequence;
    }
  }
  NEVI_FUZZ_CHECK(isUtf8(result));
  if (isUtf8(text)) NEVI_FUZZ_CHECK(result == text);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> texts;
  for (std::size_t start = 0; start <= size && texts.size() < MAX_TEXTS;) {
    const void* nul = std::memchr(data + start, '\0', size - start);
    const std::size_t end =
        nul != nullptr ? static_cast<std::size_t>(static_cast<const uint8_t*>(nul) - data) : size;
    texts.emplace_back(reinterpret_cast<const char*>(data + start), end - start);
    start = end + 1;
  }

  std::vector<std::string> expected;
  nevi_fuzz::CapturedStream captured;
  {
    JsonWriter json(captured.stream());
    json.beginObject();
    json.key("name");
    json.string(texts[0].c_str());
    json.key("texts");
    json.beginArray();
    for (const std::string& text : texts) {
      const std::string valid = checkedValid(text);
      NEVI_FUZZ_CHECK(checkedValid(valid) == valid);
      expected.push_back(valid);
      // The writer reads a NUL-terminated text from a block of exactly its
      // size.
      const auto copy =
          nevi_fuzz::heapText(reinterpret_cast<const uint8_t*>(text.data()), text.size());
      json.lineBreak();
      json.string(copy.get());
    }
    json.endArray();
    json.endObject();
    NEVI_FUZZ_CHECK(json.ok());
  }
  std::size_t length = 0;
  const char* written = captured.finish(&length);
  NEVI_FUZZ_CHECK(length > 0 && written[length - 1] == '\n');
  NEVI_FUZZ_CHECK(isUtf8(reinterpret_cast<const unsigned char*>(written), length));

  json_tokener* tokener = json_tokener_new();
  json_tokener_set_flags(tokener, JSON_TOKENER_STRICT | JSON_TOKENER_VALIDATE_UTF8);
  json_object* parsed = json_tokener_parse_ex(tokener, written, static_cast<int>(length));
  NEVI_FUZZ_CHECK(parsed != nullptr && json_tokener_get_error(tokener) == json_tokener_success);
  // The closing newline is all that may follow the document.
  for (std::size_t i = json_tokener_get_parse_end(tokener); i < length; ++i)
    NEVI_FUZZ_CHECK(written[i] == '\n' && i == length - 1);
  json_tokener_free(tokener);

  json_object* name = nullptr;
  json_object* parsedTexts = nullptr;
  NEVI_FUZZ_CHECK(json_object_object_get_ex(parsed, "name", &name));
  NEVI_FUZZ_CHECK(json_object_object_get_ex(parsed, "texts", &parsedTexts));
  NEVI_FUZZ_CHECK(json_object_array_length(parsedTexts) == expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    json_object* text = json_object_array_get_idx(parsedTexts, i);
    NEVI_FUZZ_CHECK(std::string(json_object_get_string(text),
                                static_cast<std::size_t>(json_object_get_string_len(text))) ==
                    expected[i]);
  }
  NEVI_FUZZ_CHECK(std::strcmp(json_object_get_string(name), expected[0].c_str()) == 0);
  json_object_put(parsed);
  return 0;
}
