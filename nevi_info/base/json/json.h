#pragma once

// The one place that writes JSON. Documents are written as they go, a value
// at a time, so a run holds no tree of its findings. Texts from the library
// may hold any byte: each is escaped and made valid UTF-8 in the same pass
// that copies it out, so every document parses whatever the library handed
// over, and a run that prints no JSON loads nothing for it.

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "nevi_info/base/markup/real.h"

/// Writes one JSON document to a stream, value by value. Members and
/// elements are separated as they come; the caller opens and closes objects
/// and arrays in order and names each member with `key` before its value.
class JsonWriter {
 public:
  explicit JsonWriter(std::FILE* out);
  ~JsonWriter();
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;
  JsonWriter(JsonWriter&&) = delete;
  JsonWriter& operator=(JsonWriter&&) = delete;

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  /// A member's name: one of the program's own names, written as it is.
  template <std::size_t N>
  void key(const char (&name)[N]) {
    key(name, N - 1);
  }
  // Inline, so that a name's length is known where it is copied: a document
  // names some fifteen members for every variable.
  void key(const char* name, std::size_t length) {
    beforeValue();
    if (length > BUFFER_SIZE - 3) length = BUFFER_SIZE - 3;
    if (length + 3 > BUFFER_SIZE - buffered_) flush();
    char* at = buffer_ + buffered_;
    at[0] = '"';
    std::memcpy(at + 1, name, length);
    at[length + 1] = '"';
    at[length + 2] = ':';
    buffered_ += length + 3;
    afterKey_ = true;
  }
  /// Any NUL-terminated bytes as a JSON string; null writes null.
  void string(const char* text);
  /// `length` bytes of `text`, NULs included, as a JSON string.
  void string(const char* text, std::size_t length);
  void null();
  void integer(long long number);
  void unsignedInteger(unsigned long long number);
  /// A finite number in the shortest form that reads back the same; an
  /// infinity or NaN, which JSON cannot hold, as a string.
  void real(double number, bool asFloat = false);
  void boolean(bool value);
  /// A line break before the next member, element or closing bracket, so
  /// that long arrays read one element a line. The document ends with one.
  void lineBreak();
  /// Hands everything written so far to the stream. The destructor does too.
  void flush();
  /// False once objects and arrays nest deeper than the writer keeps their
  /// separators for: the document is then invalid. Texts need no memory of
  /// the writer's own and always come out valid.
  bool ok() const { return ok_; }

 private:
  static constexpr int MAX_DEPTH = 16;
  // One page: the writer lives on the stack, and every page of it that a
  // run touches is a page fault of its own, which costs more than the
  // writes to the stream that a larger buffer would spare.
  static constexpr std::size_t BUFFER_SIZE = 4096;
  // Most values follow their member's name, which already placed them:
  // that case is decided inline, everything else out of line.
  void beforeValue() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    separateValue();
  }
  void separateValue();
  void writePendingBreak();
  void put(const char* bytes, std::size_t length) {
    if (length > BUFFER_SIZE - buffered_) {
      putPastBuffer(bytes, length);
      return;
    }
    std::memcpy(buffer_ + buffered_, bytes, length);
    buffered_ += length;
  }
  void putPastBuffer(const char* bytes, std::size_t length);
  void put(char c) {
    if (buffered_ == BUFFER_SIZE) flush();
    buffer_[buffered_++] = c;
  }
  void put(const char* text);
  void putEscaped(const char* text, std::size_t length);

  std::FILE* out_;
  char buffer_[BUFFER_SIZE];
  std::size_t buffered_ = 0;
  int depth_ = 0;
  bool needsComma_[MAX_DEPTH] = {};
  bool afterKey_ = false;
  bool breakPending_ = false;
  bool ok_ = true;
};
