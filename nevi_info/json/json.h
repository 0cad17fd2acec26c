#pragma once

// The one place that writes JSON. Documents are written as they go, a value
// at a time, so a run holds no tree of its findings; json-c escapes every
// text. Texts from the library may hold any byte: they are made valid UTF-8
// first, so every document parses whatever the library handed over.

#include <json-c/json.h>

#include <cstddef>
#include <cstdio>

#include "nevi_info/format/real.h"

/// Copies `length` bytes of `text` into `out` as valid UTF-8: every byte that
/// is not part of a well-formed sequence becomes U+FFFD. `out` must hold
/// 3 * `length` + 1 bytes; the result is NUL-terminated. Returns its length.
std::size_t validUtf8(const char* text, std::size_t length, char* out);

/// Whether the `length` bytes of `text` are well-formed UTF-8.
bool isValidUtf8(const char* text, std::size_t length);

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
  void key(const char* name, std::size_t length);
  /// Any NUL-terminated bytes as a JSON string; null writes null.
  void string(const char* text);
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
  /// False once memory for escaping ran out: the document is then invalid.
  bool ok() const { return ok_; }

 private:
  static constexpr int MAX_DEPTH = 16;
  static constexpr std::size_t BUFFER_SIZE = 1 << 16;
  void beforeValue();
  void writePendingBreak();
  void put(const char* bytes, std::size_t length);
  void put(char c) { put(&c, 1); }
  void put(const char* text);

  std::FILE* out_;
  char buffer_[BUFFER_SIZE];
  std::size_t buffered_ = 0;
  json_object* scratch_;
  char* valid_ = nullptr;
  std::size_t validSize_ = 0;
  int depth_ = 0;
  bool needsComma_[MAX_DEPTH] = {};
  bool afterKey_ = false;
  bool breakPending_ = false;
  bool ok_ = true;
};
