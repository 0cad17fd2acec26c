#include "nevi_info/base/json/json.h"

#include <charconv>
#include <cstdint>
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

// True for a byte that cannot go out as it is: a control byte, the quote,
// the backslash, and every byte from 0x80 up, which stands as it is only
// inside a well-formed sequence.
bool needsCare(unsigned char c) { return c < 0x20 || c >= 0x80 || c == '"' || c == '\\'; }

// Sixteen bytes in the compiler's vector type, which every target has.
using Lanes = signed char __attribute__((vector_size(16)));
constexpr std::size_t LANE_COUNT = sizeof(Lanes);

// Whether any of the sixteen bytes at `text` needsCare. Read as signed, a
// byte from 0x80 up is below 0x20 too.
bool holdsCare(const char* text) {
  Lanes lanes;
  std::memcpy(&lanes, text, sizeof lanes);
  const Lanes found = (lanes < 0x20) | (lanes == '"') | (lanes == '\\');
  std::uint64_t halves[2];
  std::memcpy(halves, &found, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// The length of the stretch at the start of `text` that goes out as it is:
// up to the first byte that needsCare, or all `length` bytes. Sixteen bytes
// are looked at together, the last sixteen overlapping those before them
// (or padded with spaces when the text is shorter), so only a sixteen that
// holds such a byte is looked at byte by byte.
std::size_t plainLength(const char* text, std::size_t length) {
  std::size_t i = 0;
  while (i + LANE_COUNT <= length && !holdsCare(text + i)) i += LANE_COUNT;
  if (i + LANE_COUNT > length && i < length) {
    char padded[LANE_COUNT];
    const char* last = padded;
    if (length >= LANE_COUNT) {
      last = text + length - LANE_COUNT;
    } else {
      std::memset(padded, ' ', sizeof padded);
      std::memcpy(padded, text, length);
    }
    if (!holdsCare(last)) return length;
  }
  while (i < length && !needsCare(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

}  // namespace

JsonWriter::JsonWriter(std::FILE* out) : out_(out) {}

JsonWriter::~JsonWriter() { flush(); }

void JsonWriter::putPastBuffer(const char* bytes, std::size_t length) {
  flush();
  if (length > BUFFER_SIZE) {
    std::fwrite(bytes, 1, length, out_);
    return;
  }
  std::memcpy(buffer_, bytes, length);
  buffered_ = length;
}

void JsonWriter::put(const char* text) { put(text, std::strlen(text)); }

void JsonWriter::flush() {
  if (buffered_ > 0) std::fwrite(buffer_, 1, buffered_, out_);
  buffered_ = 0;
}

void JsonWriter::separateValue() {
  if (depth_ > 0 && depth_ <= MAX_DEPTH) {
    if (needsComma_[depth_ - 1]) put(',');
    needsComma_[depth_ - 1] = true;
  }
  writePendingBreak();
}

void JsonWriter::writePendingBreak() {
  if (!breakPending_) return;
  put('\n');
  breakPending_ = false;
}

void JsonWriter::beginObject() {
  beforeValue();
  put('{');
  if (++depth_ <= MAX_DEPTH) {
    needsComma_[depth_ - 1] = false;
  } else {
    ok_ = false;
  }
}

void JsonWriter::endObject() {
  writePendingBreak();
  put('}');
  if (--depth_ == 0) put('\n');
}

void JsonWriter::beginArray() {
  beforeValue();
  put('[');
  if (++depth_ <= MAX_DEPTH) {
    needsComma_[depth_ - 1] = false;
  } else {
    ok_ = false;
  }
}

void JsonWriter::endArray() {
  writePendingBreak();
  put(']');
  --depth_;
}

void JsonWriter::putEscaped(const char* text, std::size_t length) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  std::size_t i = 0;
  while (true) {
    const std::size_t plain = plainLength(text + i, length - i);
    put(text + i, plain);
    i += plain;
    if (i == length) return;
    const unsigned char c = bytes[i];
    if (c >= 0x80) {
      // A well-formed sequence as it is, any other byte as U+FFFD.
      const std::size_t sequence = sequenceLength(bytes + i, length - i);
      if (sequence == 0) {
        put(REPLACEMENT, 3);
        ++i;
      } else {
        put(text + i, sequence);
        i += sequence;
      }
      continue;
    }
    ++i;
    switch (c) {
      case '"':
        put("\\\"", 2);
        break;
      case '\\':
        put("\\\\", 2);
        break;
      case '\b':
        put("\\b", 2);
        break;
      case '\f':
        put("\\f", 2);
        break;
      case '\n':
        put("\\n", 2);
        break;
      case '\r':
        put("\\r", 2);
        break;
      case '\t':
        put("\\t", 2);
        break;
      default: {
        constexpr char HEX[] = "0123456789abcdef";
        const char escape[] = {'\\', 'u', '0', '0', HEX[c >> 4], HEX[c & 0xF]};
        put(escape, sizeof escape);
        break;
      }
    }
  }
}

void JsonWriter::string(const char* text) {
  if (text == nullptr) {
    null();
    return;
  }
  beforeValue();
  put('"');
  putEscaped(text, std::strlen(text));
  put('"');
}

void JsonWriter::string(const char* text, std::size_t length) {
  beforeValue();
  put('"');
  putEscaped(text, length);
  put('"');
}

void JsonWriter::null() {
  beforeValue();
  put("null");
}

void JsonWriter::integer(long long number) {
  beforeValue();
  char text[32];
  put(text, static_cast<std::size_t>(std::to_chars(text, text + sizeof text, number).ptr - text));
}

void JsonWriter::unsignedInteger(unsigned long long number) {
  beforeValue();
  char text[32];
  put(text, static_cast<std::size_t>(std::to_chars(text, text + sizeof text, number).ptr - text));
}

void JsonWriter::real(double number, bool asFloat) {
  char text[32];
  formatShortestReal(number, text, asFloat);
  if (number != number || number - number != 0) {
    string(text);
    return;
  }
  beforeValue();
  put(text);
}

void JsonWriter::boolean(bool value) {
  beforeValue();
  put(value ? "true" : "false");
}

void JsonWriter::lineBreak() { breakPending_ = true; }
