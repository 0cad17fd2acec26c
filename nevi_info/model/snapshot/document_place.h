#pragma once

// What every handler of a snapshot document keeps while RapidJSON's reader
// walks it: how far it has read, and where and why it refused the
// document. Private to the snapshot room.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "nevi_info/model/snapshot/snapshot.h"
#include "rapidjson_setup.h"

// How deep a snapshot nests (five levels), with room for what later
// versions may add; deeper is hostile.
constexpr int MAX_DEPTH = 32;
// Names the libraries give are far shorter; a text past these is no
// snapshot's.
constexpr std::size_t MAX_NAME = 4096;
constexpr std::size_t MAX_TEXT = std::size_t{1} << 20;

class DocumentPlace {
 public:
  explicit DocumentPlace(const rapidjson::MemoryStream* stream) : stream_(stream) {}

  // Numbers arrive as written (kParseNumbersAsStringsFlag): these never run.
  static bool Int(int /*number*/) { return false; }
  static bool Uint(unsigned /*number*/) { return false; }
  static bool Int64(std::int64_t /*number*/) { return false; }
  static bool Uint64(std::uint64_t /*number*/) { return false; }
  static bool Double(double /*number*/) { return false; }

  bool failed() const { return message_[0] != '\0'; }
  const char* message() const { return message_; }
  std::size_t offset() const { return offset_; }

 protected:
  // How far into the document the reader stands.
  std::size_t tell() const { return stream_->Tell(); }
  // What a handler's call returns once it has taken what the reader gave:
  // `bracket` 1 for a bracket the stream still stands on.
  bool settled(bool result, std::size_t bracket = 0) {
    if (result) readTo_ = stream_->Tell() + bracket;
    return result;
  }
  // Refuses the document at the value being read, saying what was expected.
  bool fail(const char* format, const char* what = "") {
    offset_ = valueStart();
    std::snprintf(message_, sizeof message_, format, what);
    return false;
  }
  bool noMemory() { return fail("expected a snapshot that fits in memory%s"); }

 private:
  // Where the value being read starts: past the blanks, ':' and ',' that
  // follow what was read before it.
  std::size_t valueStart() const {
    std::size_t at = readTo_;
    const auto size = static_cast<std::size_t>(stream_->end_ - stream_->begin_);
    while (at < size && stream_->begin_[at] != '\0' &&
           std::strchr(" \t\r\n:,", stream_->begin_[at]) != nullptr) {
      ++at;
    }
    return at;
  }

  const rapidjson::MemoryStream* stream_;
  std::size_t offset_ = 0;
  std::size_t readTo_ = 0;  // the end of what was read so far
  char message_[sizeof(SnapshotError::message)] = {};
};
