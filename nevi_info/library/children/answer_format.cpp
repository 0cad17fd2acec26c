// The answer format of readings and trials: what a child writes on its
// answer pipe, and how the parent decodes it.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "nevi_info/library/children/children.h"

// The reading format, one line each, texts escaped (\\, \t, \n and other
// control bytes as \xNN) so that any byte of a name or value survives:
//   opening RC          MPI_T_init_thread's result
//   reason TEXT         the library's text for a refused opening (optional)
//   = NAME<TAB>VALUE    a variable and its value as -values prints it
//   ! NAME              a variable whose value could not be read
//   end COUNT           the answer is complete: COUNT variable lines
// A process that dies mid-answer never writes the last line, so a cut
// answer is never taken for a whole one. A trial answers, on a pipe of its
// own that the library's output never reaches, the values after MPI_Init in
// that format (when MPI_Init returned) and then one line,
//   trial RESULT        0 once MPI_Init and MPI_Finalize returned, else
//                       the error of the one that failed

namespace {

void writeEscaped(std::FILE* out, const char* text) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != '\0'; ++p) {
    if (*p == '\\') {
      std::fputs("\\\\", out);
    } else if (*p == '\t') {
      std::fputs("\\t", out);
    } else if (*p == '\n') {
      std::fputs("\\n", out);
    } else if (*p < 0x20 || *p == 0x7f) {
      std::fprintf(out, "\\x%02x", *p);
    } else {
      std::fputc(*p, out);
    }
  }
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decodes the escaped text from `from` up to `stop` (a tab or the line's
// end) in place, NUL-terminating it; returns where decoding stopped, or null
// when an escape is malformed or the text holds a NUL.
char* unescape(char* from, char stop) {
  char* to = from;
  for (;;) {
    const char c = *from;
    if (c == stop || c == '\0') break;
    if (c == '\t') return nullptr;
    ++from;
    if (c != '\\') {
      *to++ = c;
      continue;
    }
    const char kind = *from++;
    if (kind == '\\') {
      *to++ = '\\';
    } else if (kind == 't') {
      *to++ = '\t';
    } else if (kind == 'n') {
      *to++ = '\n';
    } else if (kind == 'x' && hexDigit(from[0]) >= 0 && hexDigit(from[1]) >= 0) {
      const int byte = hexDigit(from[0]) * 16 + hexDigit(from[1]);
      if (byte == 0) return nullptr;
      *to++ = static_cast<char>(byte);
      from += 2;
    } else {
      return nullptr;
    }
  }
  const bool atStop = *from == stop;
  *to = '\0';
  return atStop ? from : nullptr;
}

// A whole number of a line: digits with an optional minus sign, within int.
bool readInt(const char* text, int* value) {
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || number < INT_MIN || number > INT_MAX) {
    return false;
  }
  *value = static_cast<int>(number);
  return true;
}

// Decodes one variable line (after its marker) into `variable`.
bool decodeVariable(char* line, bool hasValue, ReadVariable* variable) {
  char* nameEnd = unescape(line, hasValue ? '\t' : '\n');
  if (nameEnd == nullptr) return false;
  variable->name = line;
  variable->value = nullptr;
  variable->kind = ReadKind::OTHER;
  if (!hasValue) return true;
  char* value = nameEnd + 1;
  if (unescape(value, '\n') == nullptr) return false;
  variable->value = value;
  return true;
}

// Whether a line gives a variable's value: its first byte is the kind of
// variable (ReadKind), then a blank.
bool isValueLine(const char* line) {
  return (line[0] == static_cast<char>(ReadKind::OTHER) ||
          line[0] == static_cast<char>(ReadKind::TEXT) ||
          line[0] == static_cast<char>(ReadKind::SELECTION)) &&
         line[1] == ' ';
}

// Decodes a variable's line ("K NAME\tVALUE", or "! NAME" without a value)
// into the reading's next variable.
bool decodeVariableLine(char* line, Reading* reading) {
  const bool hasValue = isValueLine(line);
  ReadVariable& variable = reading->variables[reading->count];
  if (!decodeVariable(line + 2, hasValue, &variable)) return false;
  if (hasValue) variable.kind = static_cast<ReadKind>(line[0]);
  ++reading->count;
  return true;
}

bool decodeLines(char* text, size_t size, Reading* reading) {
  // Every variable takes a line of at least four bytes, which bounds the
  // array whatever the answer claims.
  reading->variables =
      static_cast<ReadVariable*>(std::calloc(size / 4 + 1, sizeof(ReadVariable)));
  if (reading->variables == nullptr) return false;
  bool opened = false;
  for (char* line = text; line < text + size;) {
    char* newline = static_cast<char*>(std::memchr(line, '\n', text + size - line));
    if (newline == nullptr) return false;
    char* next = newline + 1;
    if (isValueLine(line) || std::strncmp(line, "! ", 2) == 0) {
      if (!opened || !decodeVariableLine(line, reading)) return false;
    } else if (std::strncmp(line, "reason ", 7) == 0 && opened && reading->count == 0 &&
               reading->reason == nullptr) {
      if (unescape(line + 7, '\n') == nullptr) return false;
      reading->reason = line + 7;
    } else if (std::strncmp(line, "opening ", 8) == 0 && !opened) {
      *newline = '\0';
      if (!readInt(line + 8, &reading->opening)) return false;
      opened = true;
    } else if (std::strncmp(line, "end ", 4) == 0 && opened) {
      *newline = '\0';
      int count = 0;
      return readInt(line + 4, &count) && count == reading->count && next == text + size;
    } else {
      return false;
    }
    line = next;
  }
  return false;
}

}  // namespace

Failure readingFailure(const Reading& reading) {
  Failure failure = makeFailure(FailureKind::READING);
  switch (reading.end) {
    case ReadingEnd::NOT_STARTED:
      std::snprintf(failure.text, sizeof failure.text, "could not be started: %s",
                    std::strerror(reading.detail));
      break;
    case ReadingEnd::DIED:
      std::snprintf(failure.text, sizeof failure.text, "died of signal %d (%s)", reading.detail,
                    strsignal(reading.detail));
      break;
    case ReadingEnd::EXITED:
      std::snprintf(failure.text, sizeof failure.text, "ended with status %d before answering",
                    reading.detail);
      break;
    default:
      std::snprintf(failure.text, sizeof failure.text, "gave an answer that cannot be read");
      break;
  }
  return failure;
}

void releaseReading(Reading* reading) {
  std::free(reading->variables);
  std::free(reading->text);
  std::free(reading->message);
  reading->variables = nullptr;
  reading->text = nullptr;
  reading->message = nullptr;
  reading->count = 0;
}

const ReadVariable* findReadVariable(const Reading& reading, const char* name) {
  for (int i = 0; i < reading.count; ++i) {
    if (std::strcmp(reading.variables[i].name, name) == 0) return &reading.variables[i];
  }
  return nullptr;
}

bool decodeReading(char* text, size_t size, Reading* reading) {
  reading->text = text;
  reading->count = 0;
  reading->reason = nullptr;
  if (text == nullptr) return false;
  if (decodeLines(text, size, reading)) return true;
  std::free(reading->variables);
  reading->variables = nullptr;
  reading->count = 0;
  return false;
}

void writeTrialAnswer(std::FILE* out, int result) { std::fprintf(out, "trial %d\n", result); }

int decodeTrialAnswer(char* text, size_t size, Reading* reading) {
  reading->text = text;
  if (text == nullptr || size == 0 || text[size - 1] != '\n') return -1;
  size_t last = size - 1;
  while (last > 0 && text[last - 1] != '\n') --last;
  if (std::strncmp(text + last, "trial ", 6) != 0) return -1;
  text[size - 1] = '\0';
  int result = -1;
  if (!readInt(text + last + 6, &result)) return -1;
  // The values are only a part of the answer: a cut or garbled reading
  // leaves the trial's own result standing, without them.
  if (last > 0 && !decodeReading(text, last, reading)) reading->text = text;
  return result;
}

void writeReadingOpening(std::FILE* out, int opening, const char* reason) {
  std::fprintf(out, "opening %d\n", opening);
  if (reason == nullptr) return;
  std::fputs("reason ", out);
  writeEscaped(out, reason);
  std::fputc('\n', out);
}

void writeReadingVariable(std::FILE* out, const char* name, const char* value, ReadKind kind) {
  std::fputc(value != nullptr ? static_cast<char>(kind) : '!', out);
  std::fputc(' ', out);
  writeEscaped(out, name);
  if (value != nullptr) {
    std::fputc('\t', out);
    writeEscaped(out, value);
  }
  std::fputc('\n', out);
}

void writeReadingEnd(std::FILE* out, int count) { std::fprintf(out, "end %d\n", count); }
