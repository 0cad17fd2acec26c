#pragma once

// What the fuzz targets share: a check that ends the run where a fuzzer
// sees it, and the decoding of one input into a description, its reported
// length and a requested name.
//
// Input layout (all of it optional; missing bytes read as 0):
//   byte 0      how descLen is derived (below)
//   bytes 1..4  a raw int, little-endian, that descLen is derived from
//   bytes 5..6  the requested name's length, little-endian, at most 600
//   next bytes  the requested name
//   the rest    the description, NULs included
// The description and the name are copied to heap buffers of exactly their
// size plus a terminating NUL, so AddressSanitizer sees any read past them.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#define NEVI_FUZZ_CHECK(condition)                                                           \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (0)

namespace nevi_fuzz {

/// A copy of `size` bytes in a heap buffer of exactly `size + 1`, the last a NUL.
inline std::unique_ptr<char[]> heapText(const uint8_t* data, size_t size) {
  std::unique_ptr<char[]> text(new char[size + 1]);
  if (size > 0) std::memcpy(text.get(), data, size);
  text[size] = '\0';
  return text;
}

struct DescriptionInput {
  std::unique_ptr<char[]> description;
  size_t size = 0;  // bytes held before the final NUL, embedded NULs included
  int descLen = 0;
  std::unique_ptr<char[]> name;
};

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint32_t little(int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(byte()) << (8 * i);
    return value;
  }
  size_t take(size_t wanted) {
    const size_t n = wanted < size_ - pos_ ? wanted : size_ - pos_;
    pos_ += n;
    return n;
  }
  const uint8_t* here() const { return data_ + pos_; }
  size_t left() const { return size_ - pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

/// The lengths a library may report for a text of `length` characters held
/// in `size` bytes: true, smaller, negative, larger up to INT_MAX, any int,
/// and one that counts NULs inside the text.
inline int deriveDescLen(uint8_t kind, uint32_t raw, size_t length, size_t size) {
  const long long truth = static_cast<long long>(length) + 1;
  switch (kind % 6) {
    case 0:
      return static_cast<int>(truth);
    case 1:
      return static_cast<int>(raw % static_cast<uint32_t>(truth));
    case 2:
      return -static_cast<int>(raw & INT_MAX) - 1;
    case 3:
      return static_cast<int>(truth + raw % static_cast<uint32_t>(INT_MAX - truth + 1));
    case 4:
      return static_cast<int>(raw);
    default:
      return static_cast<int>(size + 1);
  }
}

inline DescriptionInput decodeDescription(const uint8_t* data, size_t size) {
  Reader reader(data, size);
  const uint8_t kind = reader.byte();
  const uint32_t raw = reader.little(4);
  const size_t nameLength = reader.little(2) % 601;
  DescriptionInput input;
  const uint8_t* nameStart = reader.here();
  input.name = heapText(nameStart, reader.take(nameLength));
  input.size = reader.left();
  input.description = heapText(reader.here(), input.size);
  input.descLen = deriveDescLen(kind, raw, std::strlen(input.description.get()), input.size);
  return input;
}

/// Collects what a function writes to a stream, NUL bytes included.
class CapturedStream {
 public:
  CapturedStream() : stream_(open_memstream(&buffer_, &size_)) { NEVI_FUZZ_CHECK(stream_); }
  ~CapturedStream() {
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(buffer_);
  }
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;
  std::FILE* stream() { return stream_; }
  /// Closes the stream; the text stays readable.
  const char* finish(size_t* size) {
    std::fclose(stream_);
    stream_ = nullptr;
    *size = size_;
    return buffer_;
  }

 private:
  char* buffer_ = nullptr;
  size_t size_ = 0;
  std::FILE* stream_;
};

}  // namespace nevi_fuzz
