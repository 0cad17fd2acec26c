#include "nevi_info/family/verdict/init_message.h"

#include <strings.h>

#include <cstring>

namespace {

struct Line {
  const char* start;
  size_t length;
};

// The explanation as it grows, with its separators, cut at the end.
struct Explanation {
  char* out;
  size_t size;
  size_t used;
  bool sentence;  // the last piece ends a sentence that later lines continue
};

bool startsWith(const Line& line, const char* word) {
  const size_t length = std::strlen(word);
  return line.length >= length && std::strncmp(line.start, word, length) == 0;
}

bool holds(const Line& line, const char* word) {
  const size_t length = std::strlen(word);
  for (size_t i = 0; i + length <= line.length; ++i) {
    if (std::strncmp(line.start + i, word, length) == 0) return true;
  }
  return false;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

Line trimmed(Line line) {
  while (line.length > 0 && isBlank(line.start[0])) {
    ++line.start;
    --line.length;
  }
  while (line.length > 0 && isBlank(line.start[line.length - 1])) --line.length;
  return line;
}

// A box's border: a line of dashes alone.
bool isBorder(const Line& line) {
  if (line.length < 10) return false;
  for (size_t i = 0; i < line.length; ++i) {
    if (line.start[i] != '-') return false;
  }
  return true;
}

// "[host:pid] " and "[[job,vpid],rank] " before a message name the
// process, not the cause.
Line withoutProcessName(Line line) {
  while (line.length > 0 && line.start[0] == '[') {
    size_t depth = 0;
    size_t i = 0;
    for (; i < line.length; ++i) {
      if (line.start[i] == '[') ++depth;
      if (line.start[i] == ']' && --depth == 0) break;
    }
    if (i == line.length) break;
    line.start += i + 1;
    line.length -= i + 1;
    line = trimmed(line);
  }
  return line;
}

// Lines that say nothing of the setting: the error log's file and line,
// abort banners, stack traces and the signal that ended the process.
bool isNoise(const Line& line) {
  static const char* const MARKS[] = {"ORTE_ERROR_LOG", "FORCE-TERMINATE", "Local abort",
                                      "backtrace",      "Caught signal",   "====="};
  if (startsWith(line, "***")) return true;
  for (const char* mark : MARKS) {
    if (holds(line, mark)) return true;
  }
  // A frame of glibc's backtrace, as MPICH prints after a failed
  // assertion: a path, the symbol or offset in parentheses, the address.
  if (line.length > 0 && line.start[line.length - 1] == ']' && holds(line, "(") &&
      holds(line, " [0x") && (startsWith(line, "/") || startsWith(line, "."))) {
    return true;
  }
  // A stack frame: a number, then a library's path or the program's.
  size_t i = 0;
  while (i < line.length && line.start[i] >= '0' && line.start[i] <= '9') ++i;
  return i > 0 && i + 1 < line.length && line.start[i] == ' ' &&
         (line.start[i + 1] == '/' || line.start[i + 1] == '.' || line.start[i + 1] == ' ');
}

// "Local host: vm", "Process 1 ([[30462,1],1]) is on host: vm": the host
// says nothing of the setting, and the process's name changes per run.
bool namesHost(const Line& line) {
  for (size_t i = 4; i + 1 < line.length; ++i) {
    if (line.start[i] == ':' && line.start[i + 1] == ' ') {
      return strncasecmp(line.start + i - 4, "host", 4) == 0;
    }
  }
  return false;
}

void add(Explanation* explanation, const char* text, size_t length, bool continues) {
  // A sentence that leads into the lines below loses its colon.
  if (length > 0 && text[length - 1] == ':') --length;
  if (length == 0) return;
  const char* separator = explanation->used == 0 ? "" : (continues ? " " : "; ");
  const size_t separatorLength = std::strlen(separator);
  for (size_t i = 0; i < separatorLength + length; ++i) {
    if (explanation->used + 1 >= explanation->size) break;
    explanation->out[explanation->used++] =
        i < separatorLength ? separator[i] : text[i - separatorLength];
  }
  explanation->out[explanation->used] = '\0';
}

// MPICH's head of an error: "Abort(N) on node ...: Fatal error in F: ".
Line withoutAbortHead(Line line) {
  if (!startsWith(line, "Abort(")) return line;
  for (size_t i = 0; i + 16 <= line.length; ++i) {
    if (std::strncmp(line.start + i, "Fatal error in ", 15) != 0) continue;
    for (size_t j = i + 15; j + 1 < line.length; ++j) {
      if (line.start[j] == ':' && line.start[j + 1] == ' ') {
        return trimmed({line.start + j + 2, line.length - j - 2});
      }
    }
  }
  return line;
}

// The first sentence of a paragraph runs over several lines: it ends at
// the first ". " or a line's final '.'.
void addSentence(Explanation* explanation, const Line& line, bool* open) {
  for (size_t i = 0; i < line.length; ++i) {
    if (line.start[i] == '.' && (i + 1 == line.length || line.start[i + 1] == ' ')) {
      add(explanation, line.start, i, *open);
      *open = false;
      return;
    }
  }
  add(explanation, line.start, line.length, *open);
  *open = true;
}

// The first box: its first sentence unless it is the general "It looks
// like ... failed" one, then its indented and "Key: value" lines.
void explainBox(const Line* lines, size_t count, Explanation* explanation) {
  bool firstParagraph = true;
  bool general = count > 0 && startsWith(trimmed(lines[0]), "It looks like");
  bool sentenceOpen = false;
  bool sentenceDone = general;
  for (size_t i = 0; i < count; ++i) {
    const Line line = trimmed(lines[i]);
    if (line.length == 0) {
      firstParagraph = false;
      sentenceDone = true;
      continue;
    }
    if (firstParagraph) {
      if (!sentenceDone) {
        addSentence(explanation, line, &sentenceOpen);
        sentenceDone = !sentenceOpen;
      }
      continue;
    }
    const bool indented = isBlank(lines[i].start[0]);
    const bool keyed = holds(line, ": ") || holds(line, ":\t");
    if (startsWith(line, "Host:") || startsWith(line, "Please") || namesHost(line)) continue;
    if (indented || keyed) add(explanation, line.start, line.length, false);
  }
}

}  // namespace

void explainInitFailure(const char* text, char* out, size_t size) {
  if (size == 0) return;
  out[0] = '\0';
  Explanation explanation{out, size, 0, false};
  // Lines of interest are few; a text of more is cut to its first ones.
  constexpr size_t MAX_LINES = 256;
  Line lines[MAX_LINES];
  size_t count = 0;
  for (const char* p = text; *p != '\0' && count < MAX_LINES;) {
    const char* end = std::strchr(p, '\n');
    const size_t length = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
    lines[count++] = {p, length};
    p += length;
    if (*p == '\n') ++p;
  }
  for (size_t i = 0; i < count; ++i) {
    if (!isBorder(trimmed(lines[i]))) continue;
    size_t close = i + 1;
    while (close < count && !isBorder(trimmed(lines[close]))) ++close;
    if (close == count) break;
    explainBox(lines + i + 1, close - i - 1, &explanation);
    if (explanation.used > 0) return;
    i = close;
  }
  for (size_t i = 0; i < count; ++i) {
    const Line line = withoutAbortHead(withoutProcessName(trimmed(lines[i])));
    if (line.length == 0 || isBorder(line) || isNoise(line)) continue;
    add(&explanation, line.start, line.length, false);
  }
}
