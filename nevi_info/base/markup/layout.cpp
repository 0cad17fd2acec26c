#include "nevi_info/base/markup/layout.h"

#include <cstring>

namespace {

constexpr int WRAP_WIDTH = 75;
constexpr char OPENING[] = "\n    ";
constexpr char BREAK[] = "\n   ";
constexpr std::size_t BREAK_LENGTH = sizeof(BREAK) - 1;
// The characters that may end a stretch of plain text; the NUL ends one too.
constexpr char MARKERS[] = "#$@";

/// Gathers a description's layout and hands it to the stream in whole
/// pieces. A full listing lays out every description the library has, each
/// in a dozen stretches and lines; one stream call for each of them cost
/// more than the layout itself.
class Composer {
 public:
  explicit Composer(std::FILE* stream) : stream_(stream) {}
  Composer(const Composer&) = delete;
  Composer& operator=(const Composer&) = delete;
  Composer(Composer&&) = delete;
  Composer& operator=(Composer&&) = delete;
  ~Composer() { flush(); }

  void put(const char* text, std::size_t length) {
    if (length > sizeof(buffer_) - used_) {
      flush();
      if (length > sizeof(buffer_)) {
        std::fwrite(text, 1, length, stream_);
        return;
      }
    }
    std::memcpy(buffer_ + used_, text, length);
    used_ += length;
  }

  void put(char c) {
    if (used_ == sizeof(buffer_)) flush();
    buffer_[used_++] = c;
  }

 private:
  void flush() {
    if (used_ > 0) std::fwrite(buffer_, 1, used_, stream_);
    used_ = 0;
  }

  std::FILE* stream_;
  std::size_t used_ = 0;
  char buffer_[1024];
};

/// Writes the plain characters from `from` up to, not including, `to`,
/// breaking the line before each character that brings `counter` to a
/// multiple of WRAP_WIDTH.
void writePlain(Composer& out, const char* from, const char* to, int& counter) {
  while (from < to) {
    // The character that wraps is this many characters ahead, counting from 1.
    const int toWrap = WRAP_WIDTH - counter % WRAP_WIDTH;
    if (to - from < toWrap) {
      out.put(from, static_cast<std::size_t>(to - from));
      counter += static_cast<int>(to - from);
      return;
    }
    out.put(from, static_cast<std::size_t>(toWrap - 1));
    out.put(BREAK, BREAK_LENGTH);
    out.put(from[toWrap - 1]);
    from += toWrap;
    counter += toWrap;
  }
}

}  // namespace

void printDescription(std::FILE* stream, const char* description, int descLen) {
  printDescription(stream, "", 0, description, descLen);
}

void printDescription(std::FILE* stream, const char* lead, std::size_t leadLength,
                      const char* description, int descLen) {
  Composer out(stream);
  out.put(lead, leadLength);
  // The alias tag is shown as the entry's name, so a description that starts
  // with it has nothing left to lay out.
  if (descLen <= 1 || (description[0] == '@' && description[1] == 'A')) {
    out.put('\n');
    return;
  }
  out.put(OPENING, sizeof(OPENING) - 1);
  if (description[0] == '\0') {
    out.put('\n');
    return;
  }
  out.put(description[0]);

  // Every position read is at most one past a character known not to be the
  // NUL, so the walk stays inside the text whatever descLen claims.
  int counter = 0;
  const int last = descLen - 2;
  int i = 1;
  while (i <= last) {
    const std::size_t plain = std::strcspn(description + i, MARKERS);
    if (plain > static_cast<std::size_t>(last - i)) {
      writePlain(out, description + i, description + last + 1, counter);
      break;
    }
    writePlain(out, description + i, description + i + plain, counter);
    i += static_cast<int>(plain);
    const char c = description[i];
    if (c == '\0' || (c == '@' && description[i + 1] == 'A')) break;
    if (c == '@' && description[i - 1] == '[') {
      // An "@" right after "[" is plain text.
      writePlain(out, description + i, description + i + 1, counter);
      ++i;
      continue;
    }
    out.put(BREAK, BREAK_LENGTH);
    ++i;
    if (description[i] == '\0') break;
    out.put(description[i]);
    // The character after the marker already stands on the new line.
    counter = 1;
    ++i;
  }
  out.put('\n');
}
