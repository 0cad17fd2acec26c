#include "nevi_info/family/verdict/init_notices.h"

#include <strings.h>

#include <cctype>
#include <cstring>

namespace {

// A box's border: a line of at least ten dashes alone, from `line` to the
// line's end.
bool isBorderLine(const char* line) {
  size_t dashes = 0;
  while (line[dashes] == '-') ++dashes;
  return dashes >= 10 && (line[dashes] == '\n' || line[dashes] == '\0');
}

const char* nextLine(const char* line) {
  const char* newline = std::strchr(line, '\n');
  return newline != nullptr ? newline + 1 : line + std::strlen(line);
}

bool isWordByte(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// The first paragraph of a box (from `start`, `length` bytes), its lines
// joined by one blank, into `out`.
void firstParagraph(const char* start, size_t length, char* out, size_t size) {
  size_t used = 0;
  bool blank = true;  // nothing yet, or a blank owed before the next word
  bool wrote = false;
  for (size_t i = 0; i < length && used + 1 < size; ++i) {
    const char c = start[i];
    if (c == '\n' && i + 1 < length && start[i + 1] == '\n' && wrote) break;
    if (c == '\n' || c == ' ' || c == '\t' || c == '\r') {
      blank = true;
      continue;
    }
    if (blank && wrote) out[used++] = ' ';
    if (used + 1 >= size) break;
    out[used++] = c;
    blank = false;
    wrote = true;
  }
  out[used] = '\0';
}

// Cuts `words` after the sentence that holds `mark`; false when none does.
bool cutAfterSentenceWith(char* words, const char* mark) {
  char* found = strcasestr(words, mark);
  if (found == nullptr) return false;
  char* end = std::strchr(found, '.');
  if (end != nullptr) end[1] = '\0';
  return true;
}

// What the box says, when it is a notice: its words and kind.
bool readNotice(InitNotice* notice) {
  firstParagraph(notice->box, notice->length, notice->words, sizeof notice->words);
  static const char WARNING[] = "WARNING: ";
  if (std::strncmp(notice->words, WARNING, sizeof WARNING - 1) == 0) {
    std::memmove(notice->words, notice->words + sizeof WARNING - 1,
                 std::strlen(notice->words) - (sizeof WARNING - 1) + 1);
  }
  // Exclusion first: its box goes on to speak of ignoring components.
  if (cutAfterSentenceWith(notice->words, "mutually-exclusive")) {
    notice->kind = NoticeKind::EXCLUSIVE;
    return true;
  }
  if (cutAfterSentenceWith(notice->words, "will be ignored") ||
      cutAfterSentenceWith(notice->words, "was ignored")) {
    notice->kind = NoticeKind::IGNORED;
    return true;
  }
  return false;
}

}  // namespace

bool nextInitNotice(const char** from, InitNotice* notice) {
  const char* line = *from;
  while (*line != '\0') {
    if (!isBorderLine(line)) {
      line = nextLine(line);
      continue;
    }
    const char* start = nextLine(line);
    const char* end = start;
    while (*end != '\0' && !isBorderLine(end)) end = nextLine(end);
    if (*end == '\0') break;
    notice->box = start;
    notice->length = static_cast<size_t>(end - start);
    if (readNotice(notice)) {
      *from = nextLine(end);
      return true;
    }
    line = nextLine(end);
  }
  *from = line;
  return false;
}

bool namesWord(const char* text, size_t length, const char* name) {
  const size_t nameLength = std::strlen(name);
  if (nameLength == 0) return false;
  for (size_t i = 0; i + nameLength <= length; ++i) {
    if (strncasecmp(text + i, name, nameLength) != 0) continue;
    const bool before = i > 0 && isWordByte(text[i - 1]);
    const bool after = i + nameLength < length && isWordByte(text[i + nameLength]);
    if (!before && !after) return true;
  }
  return false;
}
