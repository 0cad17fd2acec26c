/*
 * Streams JSON to a FILE through a fixed buffer, repairing text that is not UTF-8 on the way. Each
 * value passes through beforeValue, which places the comma and a pending line break; a key sets
 * afterKey_ so that its value gets neither. Strings take one of three routes: plain ASCII is
 * copied between quotes, other valid UTF-8 is escaped by json-c, and malformed text is first
 * repaired into valid_. Callers must pair the begin and end calls and write a key before each
 * value in an object, as nothing here checks it.
 */
#include "nevi_info/json/json.h"

#include <cstdint>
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
    // The narrowed bounds of the second byte do the finer checks: after E0 and F0 they exclude
    // overlong forms, after ED the surrogates, after F4 what lies beyond U+10FFFF.
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as malformed; this also keeps the reads below
  // inside the text.
  if (left < length) return 0;
  if (s[1] < low || s[1] > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (s[i] < 0x80 || s[i] > 0xBF) return 0;
  }
  return length;
}

// Printable ASCII without quote or backslash: the one kind of text that
// needs no escaping and no check of its encoding.
bool isPlainText(const char* text, std::size_t length) {
  // Eight bytes at a time: a byte with its high bit set, below 0x20, equal
  // to 0x7f, '"' or '\\' sets the high bit of its lane in `found`.
  constexpr std::uint64_t ONES = 0x0101010101010101ULL;
  constexpr std::uint64_t HIGH = 0x8080808080808080ULL;
  // A zero byte borrows and becomes 0xFF, which sets its high bit. A borrow can mark a higher lane
  // wrongly, but only when a lower one was rightly marked, so testing for nonzero stays exact.
  const auto zeroLane = [](std::uint64_t v) { return (v - ONES) & ~v & HIGH; };
  std::size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, text + i, sizeof w);
    const std::uint64_t found = (w & HIGH) | ((w - 0x20 * ONES) & ~w & HIGH) |
                                zeroLane(w ^ (0x7f * ONES)) | zeroLane(w ^ (0x22 * ONES)) |
                                zeroLane(w ^ (0x5c * ONES));
    if (found != 0) return false;
  }
  for (; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') return false;
  }
  return true;
}

}  // namespace

// `out` must hold 3 * length + 1 bytes: in the worst case each input byte becomes a three-byte
// replacement, and the terminator follows.
std::size_t validUtf8(const char* text, std::size_t length, char* out) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  std::size_t written = 0;
  for (std::size_t i = 0; i < length;) {
    const std::size_t sequence = sequenceLength(s + i, length - i);
    if (sequence == 0) {
      std::memcpy(out + written, REPLACEMENT, 3);
      written += 3;
      // Only the offending byte is skipped, so what follows is looked at afresh: E2 41 gives one
      // replacement and then 'A'.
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

bool isValidUtf8(const char* text, std::size_t length) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  for (std::size_t i = 0; i < length;) {
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    const std::size_t sequence = sequenceLength(s + i, length - i);
    if (sequence == 0) return false;
    i += sequence;
  }
  return true;
}

// Without the scratch object the writer still works for plain strings and numbers; a string that
// needs json-c is written as null.
JsonWriter::JsonWriter(std::FILE* out)
    : out_(out), scratch_(json_object_new_string("")), ok_(scratch_ != nullptr) {}

JsonWriter::~JsonWriter() {
  // The buffered rest goes out here, so the FILE must still be open when the writer is destroyed.
  flush();
  json_object_put(scratch_);
  std::free(valid_);
}

void JsonWriter::put(const char* bytes, std::size_t length) {
  if (buffered_ + length > BUFFER_SIZE) {
    flush();
    // Too long for even an empty buffer: written directly, after the flush so that the order of
    // the output holds.
    if (length > BUFFER_SIZE) {
      std::fwrite(bytes, 1, length, out_);
      return;
    }
  }
  std::memcpy(buffer_ + buffered_, bytes, length);
  buffered_ += length;
}

void JsonWriter::put(const char* text) { put(text, std::strlen(text)); }

void JsonWriter::flush() {
  if (buffered_ > 0) std::fwrite(buffer_, 1, buffered_, out_);
  buffered_ = 0;
}

void JsonWriter::beforeValue() {
  // The key has already placed the comma. A break requested between key and value stays pending
  // until the next key, element or closing bracket.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (depth_ > 0 && depth_ <= MAX_DEPTH) {
    if (needsComma_[depth_ - 1]) put(',');
    needsComma_[depth_ - 1] = true;
  }
  // Written after the comma, so a line ends with the comma and the next one starts with the value.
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
  // beforeValue must run before depth_ rises: it marks the enclosing level as needing a comma,
  // while this clears the mark of the new level.
  if (++depth_ <= MAX_DEPTH) needsComma_[depth_ - 1] = false;
}

void JsonWriter::endObject() {
  writePendingBreak();
  put('}');
  // Closing the outermost object ends the line, so successive documents stand on lines of their
  // own.
  if (--depth_ == 0) put('\n');
}

void JsonWriter::beginArray() {
  beforeValue();
  put('[');
  if (++depth_ <= MAX_DEPTH) needsComma_[depth_ - 1] = false;
}

void JsonWriter::endArray() {
  writePendingBreak();
  put(']');
  --depth_;
}

void JsonWriter::key(const char* name, std::size_t length) {
  beforeValue();
  // The 3 extra bytes are two quotes and the colon. The name is copied unescaped, so it must hold
  // nothing that JSON escapes.
  if (buffered_ + length + 3 > BUFFER_SIZE) flush();
  if (length + 3 > BUFFER_SIZE) length = BUFFER_SIZE - 3;
  char* at = buffer_ + buffered_;
  at[0] = '"';
  std::memcpy(at + 1, name, length);
  at[length + 1] = '"';
  at[length + 2] = ':';
  buffered_ += length + 3;
  afterKey_ = true;
}

void JsonWriter::string(const char* text) {
  if (text == nullptr) {
    null();
    return;
  }
  beforeValue();
  std::size_t length = std::strlen(text);
  if (isPlainText(text, length)) {
    // Nothing in it that JSON escapes: it stands between quotes as it is.
    put('"');
    put(text, length);
    put('"');
    return;
  }
  if (!isValidUtf8(text, length)) {
    // valid_ is kept between calls and only grows; its size is the worst case validUtf8 can write.
    if (validSize_ < 3 * length + 1) {
      char* grown = static_cast<char*>(std::realloc(valid_, 3 * length + 1));
      if (grown == nullptr) {
        ok_ = false;
        // Not null(): beforeValue has already run for this value, and a second call could add
        // another comma.
        put("null");
        return;
      }
      valid_ = grown;
      validSize_ = 3 * length + 1;
    }
    length = validUtf8(text, length, valid_);
    text = valid_;
  }
  // One string object, reused: json-c escapes it into its own buffer.
  std::size_t escapedLength = 0;
  const char* escaped = nullptr;
  if (scratch_ != nullptr &&
      json_object_set_string_len(scratch_, text, static_cast<int>(length)) != 0) {
    escaped = json_object_to_json_string_length(
        scratch_, JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOSLASHESCAPE, &escapedLength);
  }
  if (escaped == nullptr) {
    ok_ = false;
    put("null");
    return;
  }
  // The text from json-c already includes the quotes. It belongs to scratch_ and must be copied
  // out before the next string replaces it.
  put(escaped, escapedLength);
}

void JsonWriter::null() {
  beforeValue();
  put("null");
}

void JsonWriter::integer(long long number) {
  beforeValue();
  char text[32];
  put(text, static_cast<std::size_t>(std::snprintf(text, sizeof text, "%lld", number)));
}

void JsonWriter::unsignedInteger(unsigned long long number) {
  beforeValue();
  char text[32];
  put(text, static_cast<std::size_t>(std::snprintf(text, sizeof text, "%llu", number)));
}

void JsonWriter::real(double number, bool asFloat) {
  char text[32];
  formatShortestReal(number, text, asFloat);
  // True for NaN, which differs from itself, and for infinities, where the difference is NaN. JSON
  // has no such numbers, so they become strings; string() calls beforeValue itself, hence the test
  // comes first.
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

// Only noted here, so that the break can land after a comma still to come; repeated calls before
// the next value give one break.
void JsonWriter::lineBreak() { breakPending_ = true; }
