#pragma once

// Growable arrays and byte messages for the job-wide comparison. The program
// carries no C++ runtime (no operator new, no containers), so the memory
// comes from malloc; every growth can fail and says so.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

/// An array of plain values that grows as items are added. Moves hand the
/// memory over; copies are not allowed.
template <typename T>
class Array {
  static_assert(std::is_trivially_copyable_v<T>, "items are moved with memcpy");

 public:
  Array() = default;
  ~Array() { std::free(items_); }
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;
  Array(Array&& other) noexcept
      : items_(other.items_), size_(other.size_), capacity_(other.capacity_) {
    other.items_ = nullptr;
    other.size_ = 0;
    other.capacity_ = 0;
  }
  Array& operator=(Array&& other) noexcept {
    if (this != &other) {
      std::free(items_);
      items_ = other.items_;
      size_ = other.size_;
      capacity_ = other.capacity_;
      other.items_ = nullptr;
      other.size_ = 0;
      other.capacity_ = 0;
    }
    return *this;
  }

  /// Makes room for `count` items in all; false when memory ran out.
  bool reserve(std::size_t count) {
    if (count <= capacity_) return true;
    if (count > SIZE_MAX / ITEM_SIZE) return false;
    void* grown = std::realloc(items_, count * ITEM_SIZE);
    if (grown == nullptr) return false;
    items_ = static_cast<T*>(grown);
    capacity_ = count;
    return true;
  }
  bool push(const T& item) {
    if (size_ == capacity_ && !reserve(capacity_ < 8 ? 8 : capacity_ * 2)) return false;
    items_[size_++] = item;
    return true;
  }
  /// Appends `count` items from `from`.
  bool append(const T* from, std::size_t count) {
    if (count == 0) return true;
    if (size_ + count > capacity_ &&
        !reserve(size_ + count > capacity_ * 2 ? size_ + count : capacity_ * 2)) {
      return false;
    }
    std::memcpy(items_ + size_, from, count * ITEM_SIZE);
    size_ += count;
    return true;
  }
  /// Makes the array `count` items long; new items are zero bytes.
  bool resize(std::size_t count) {
    if (!reserve(count)) return false;
    if (count > size_) std::memset(items_ + size_, 0, (count - size_) * ITEM_SIZE);
    size_ = count;
    return true;
  }
  /// Keeps the first `count` items (`count` <= size()).
  void truncate(std::size_t count) { size_ = count; }
  void clear() { size_ = 0; }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return items_; }
  const T* data() const { return items_; }
  T& operator[](std::size_t index) { return items_[index]; }
  const T& operator[](std::size_t index) const { return items_[index]; }
  T* begin() { return items_; }
  T* end() { return items_ + size_; }
  const T* begin() const { return items_; }
  const T* end() const { return items_ + size_; }

 private:
  // An item may itself be a pointer; its own size is meant.
  // NOLINTNEXTLINE(bugprone-sizeof-expression)
  static constexpr std::size_t ITEM_SIZE = sizeof(T);

  T* items_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

/// Texts kept one after another, each NUL-terminated, named by where they
/// start: positions stay valid as the store grows, pointers would not.
class TextStore {
 public:
  /// Adds `length` bytes of `text` and a NUL; false when memory ran out.
  bool add(const char* text, std::size_t length, std::uint32_t* position) {
    if (bytes_.size() + length + 1 > UINT32_MAX) return false;
    *position = static_cast<std::uint32_t>(bytes_.size());
    const char end = '\0';
    return bytes_.append(text, length) && bytes_.push(end);
  }
  bool add(const char* text, std::uint32_t* position) {
    return add(text, std::strlen(text), position);
  }
  const char* at(std::uint32_t position) const { return bytes_.data() + position; }
  std::size_t size() const { return bytes_.size(); }

 private:
  Array<char> bytes_;
};

/// A message being written: numbers in a fixed byte order, texts with their
/// length before them and a NUL after them.
class MessageWriter {
 public:
  bool u32(std::uint32_t number) {
    unsigned char bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(number >> (8 * i));
    return bytes_.append(bytes, sizeof bytes);
  }
  bool u64(std::uint64_t number) {
    return u32(static_cast<std::uint32_t>(number)) && u32(static_cast<std::uint32_t>(number >> 32));
  }
  bool text(const char* text) {
    const std::size_t length = std::strlen(text);
    if (length >= UINT32_MAX) return false;
    const unsigned char end = 0;
    return u32(static_cast<std::uint32_t>(length)) &&
           bytes_.append(reinterpret_cast<const unsigned char*>(text), length) && bytes_.push(end);
  }
  const unsigned char* data() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  Array<unsigned char>& bytes() { return bytes_; }

 private:
  Array<unsigned char> bytes_;
};

/// Reads a message written by MessageWriter. A message that ends early or
/// holds a text without its NUL makes every later read fail: what another
/// process sent is checked, never trusted.
class MessageReader {
 public:
  MessageReader(const unsigned char* bytes, std::size_t size) : next_(bytes), left_(size) {}

  bool u32(std::uint32_t* number) {
    if (left_ < 4) return fail();
    *number = 0;
    for (int i = 0; i < 4; ++i) *number |= static_cast<std::uint32_t>(next_[i]) << (8 * i);
    next_ += 4;
    left_ -= 4;
    return true;
  }
  bool u64(std::uint64_t* number) {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    if (!u32(&low) || !u32(&high)) return false;
    *number = (static_cast<std::uint64_t>(high) << 32) | low;
    return true;
  }
  bool i32(int* number) {
    std::uint32_t bits = 0;
    if (!u32(&bits)) return false;
    *number = static_cast<int>(static_cast<std::int32_t>(bits));
    return true;
  }
  /// A text, pointing into the message; `length` is its length.
  bool text(const char** text, std::size_t* length) {
    std::uint32_t size = 0;
    if (!u32(&size)) return false;
    if (left_ < static_cast<std::size_t>(size) + 1 || next_[size] != 0) return fail();
    if (std::memchr(next_, 0, size) != nullptr) return fail();
    *text = reinterpret_cast<const char*>(next_);
    *length = size;
    next_ += static_cast<std::size_t>(size) + 1;
    left_ -= static_cast<std::size_t>(size) + 1;
    return true;
  }
  /// Whether every byte was read and nothing failed.
  bool finished() const { return ok_ && left_ == 0; }
  bool ok() const { return ok_; }

 private:
  bool fail() {
    ok_ = false;
    left_ = 0;
    return false;
  }
  const unsigned char* next_;
  std::size_t left_;
  bool ok_ = true;
};
