#include "nevi_info/json/json.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr char REPLACEMENT[] = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at `s` (of at most `left`
// bytes), or 0 when its first byte does not start one: overlong forms,
// surrogates and code points beyond U+10FFFF are not well-formed.
std::size_t sequenceLength(const unsigned char* s, std::size_t left) {
  const unsigned char c = s[0];
  if (c < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (left < length) return 0;
  if (s[1] < low || s[1] > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (s[i] < 0x80 || s[i] > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::size_t validUtf8(const char* text, std::size_t length, char* out) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  std::size_t written = 0;
  for (std::size_t i = 0; i < length;) {
    const std::size_t sequence = sequenceLength(s + i, length - i);
    if (sequence == 0) {
      std::memcpy(out + written, REPLACEMENT, 3);
      written += 3;
      ++i;
    } else {
      std::memcpy(out + written, s + i, sequence);
      written += sequence;
      i += sequence;
    }
  }
  out[written] = '\0';
  return written;
}

json_object* jsonText(const char* text) {
  if (text == nullptr) return nullptr;
  const std::size_t length = std::strlen(text);
  char* valid = static_cast<char*>(std::malloc(3 * length + 1));
  if (valid == nullptr) return nullptr;
  const std::size_t validLength = validUtf8(text, length, valid);
  json_object* result = json_object_new_string_len(valid, static_cast<int>(validLength));
  std::free(valid);
  return result;
}

int writeJson(std::FILE* stream, json_object* document) {
  std::size_t length = 0;
  const char* text = json_object_to_json_string_length(
      document, JSON_C_TO_STRING_PRETTY | JSON_C_TO_STRING_NOSLASHESCAPE, &length);
  if (text == nullptr) return -1;
  std::fwrite(text, 1, length, stream);
  std::fputc('\n', stream);
  return 0;
}
