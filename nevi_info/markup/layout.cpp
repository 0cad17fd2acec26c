#include "nevi_info/markup/layout.h"

namespace {

constexpr int WRAP_WIDTH = 75;
constexpr char OPENING[] = "\n    ";
constexpr char BREAK[] = "\n   ";

bool isMarker(char c, char before) { return c == '#' || c == '$' || (c == '@' && before != '['); }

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
  for (int i = 1; i <= descLen - 2 && description[i] != '\0'; ++i) {
    const char c = description[i];
    if (c == '@' && description[i + 1] == 'A') break;
    if (isMarker(c, description[i - 1])) {
      std::fputs(BREAK, stream);
      ++i;
      if (description[i] == '\0') break;
      std::putc(description[i], stream);
      // The character after the marker already stands on the new line.
      counter = 1;
      continue;
    }
    ++counter;
    if (counter % WRAP_WIDTH == 0) std::fputs(BREAK, stream);
    std::putc(c, stream);
  }
  std::putc('\n', stream);
}
