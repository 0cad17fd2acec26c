#include "nevi_info/markup/layout.h"

#include <cstring>

namespace {

constexpr int WRAP_WIDTH = 75;
constexpr char OPENING[] = "\n    ";
constexpr char BREAK[] = "\n   ";
// The characters that may end a stretch of plain text; the NUL ends one too.
constexpr char MARKERS[] = "#$@";

/// Writes the plain characters from `from` up to, not including, `to`,
/// breaking the line before each character that brings `counter` to a
/// multiple of WRAP_WIDTH. Whole stretches go out at once, not a character
/// at a time: a full listing lays out every description the library has.
void writePlain(std::FILE* stream, const char* from, const char* to, int& counter) {
  while (from < to) {
    // The character that wraps is this many characters ahead, counting from 1.
    const int toWrap = WRAP_WIDTH - counter % WRAP_WIDTH;
    if (to - from < toWrap) {
      std::fwrite(from, 1, static_cast<std::size_t>(to - from), stream);
      counter += static_cast<int>(to - from);
      return;
    }
    std::fwrite(from, 1, static_cast<std::size_t>(toWrap - 1), stream);
    std::fputs(BREAK, stream);
    std::putc(from[toWrap - 1], stream);
    from += toWrap;
    counter += toWrap;
  }
}

}  // namespace

void printDescription(std::FILE* stream, const char* description, int descLen) {
  // The alias tag is shown as the entry's name, so a description that starts
  // with it has nothing left to lay out.
  if (descLen <= 1 || (description[0] == '@' && description[1] == 'A')) {
    std::putc('\n', stream);
    return;
  }
  std::fputs(OPENING, stream);
  if (description[0] == '\0') {
    std::putc('\n', stream);
    return;
  }
  std::putc(description[0], stream);

  // Every position read is at most one past a character known not to be the
  // NUL, so the walk stays inside the text whatever descLen claims.
  int counter = 0;
  const int last = descLen - 2;
  int i = 1;
  while (i <= last) {
    const std::size_t plain = std::strcspn(description + i, MARKERS);
    if (plain > static_cast<std::size_t>(last - i)) {
      writePlain(stream, description + i, description + last + 1, counter);
      break;
    }
    writePlain(stream, description + i, description + i + plain, counter);
    i += static_cast<int>(plain);
    const char c = description[i];
    if (c == '\0' || (c == '@' && description[i + 1] == 'A')) break;
    if (c == '@' && description[i - 1] == '[') {
      // An "@" right after "[" is plain text.
      writePlain(stream, description + i, description + i + 1, counter);
      ++i;
      continue;
    }
    std::fputs(BREAK, stream);
    ++i;
    if (description[i] == '\0') break;
    std::putc(description[i], stream);
    // The character after the marker already stands on the new line.
    counter = 1;
    ++i;
  }
  std::putc('\n', stream);
}
