#include "nevi_info/family/settings/param_files.h"

#include "nevi_info/family/traits/family.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The blanks the library skips around a name and an '=' (not '\r': a file
// with CRLF line ends gives values ending in '\r', as the library reads
// them).
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

// Grows an array of `size`-byte elements to hold one more; false when
// memory runs out.
bool makeRoom(void** array, int count, int* capacity, size_t size) {
  if (count < *capacity) return true;
  const int grown = std::max(16, *capacity * 2);
  void* bigger = std::realloc(*array, static_cast<size_t>(grown) * size);
  if (bigger == nullptr) return false;
  *array = bigger;
  *capacity = grown;
  return true;
}

// A NUL-terminated copy of `length` bytes that the reading owns; with a
// null `text`, room for them.
char* keep(ParamReading* reading, const char* text, size_t length) {
  void* blocks = reading->blocks;
  if (!makeRoom(&blocks, reading->blockCount, &reading->blockCapacity, sizeof(char*))) {
    return nullptr;
  }
  reading->blocks = static_cast<char**>(blocks);
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy == nullptr) return nullptr;
  if (text != nullptr && length > 0) std::memcpy(copy, text, length);
  copy[length] = '\0';
  reading->blocks[reading->blockCount++] = copy;
  return copy;
}

bool addSetting(ParamReading* reading, const char* file, int line, const char* name,
                size_t nameLength, const char* value, size_t valueLength) {
  // The library keeps a value as a C string: it ends at a NUL byte.
  valueLength = strnlen(value, valueLength);
  void* settings = reading->settings;
  if (!makeRoom(&settings, reading->settingCount, &reading->settingCapacity, sizeof(FileSetting))) {
    return false;
  }
  reading->settings = static_cast<FileSetting*>(settings);
  const char* keptName = keep(reading, name, nameLength);
  const char* keptValue = keep(reading, value, valueLength);
  if (keptName == nullptr || keptValue == nullptr) return false;
  reading->settings[reading->settingCount++] = {file, line, keptName, keptValue};
  return true;
}

bool addProblem(ParamReading* reading, const char* file, int line, const char* reason,
                const char* text, size_t length) {
  void* problems = reading->problems;
  if (!makeRoom(&problems, reading->problemCount, &reading->problemCapacity, sizeof(FileProblem))) {
    return false;
  }
  reading->problems = static_cast<FileProblem*>(problems);
  const size_t shown = std::min(length, MAX_SHOWN_LINE);
  char* keptText = keep(reading, text, shown);
  const char* keptReason = keep(reading, reason, std::strlen(reason));
  if (keptText == nullptr || keptReason == nullptr) return false;
  std::replace(keptText, keptText + shown, '\0', '?');
  reading->problems[reading->problemCount++] = {file, line, keptReason, keptText};
  return true;
}

// The end of the value that starts at `start`: the line's end without the
// trailing blanks and tabs.
const char* valueEnd(const char* start, const char* end) {
  while (end > start && (end[-1] == ' ' || end[-1] == '\t')) --end;
  return end;
}

// Whether [p, end) starts with `word` followed by at least one blank.
bool startsWithWord(const char* p, const char* end, const char* word) {
  const size_t length = std::strlen(word);
  return static_cast<size_t>(end - p) > length && std::memcmp(p, word, length) == 0 &&
         isBlank(p[length]);
}

// Where "*/" ends in [p, end), or null.
const char* commentClose(const char* p, const char* end) {
  for (; p + 1 < end; ++p) {
    if (p[0] == '*' && p[1] == '/') return p + 2;
  }
  return nullptr;
}

enum class LineKind { NOTHING, SETTING, MALFORMED, COMMENT_OPENED };

struct Line {
  LineKind kind;
  const char* name;
  size_t nameLength;
  const char* value;
  size_t valueLength;
};

const char* skipBlanks(const char* p, const char* end) {
  while (p < end && isBlank(*p)) ++p;
  return p;
}

// Skips the blanks and block comments that open [p, end). Returns where the
// line's content starts, `end` when it holds nothing, or null when a block
// comment goes on past the line.
const char* skipComments(const char* p, const char* end) {
  while (true) {
    p = skipBlanks(p, end);
    if (p == end || *p == '#' || (end - p >= 2 && p[0] == '/' && p[1] == '/')) return end;
    if (end - p < 2 || p[0] != '/' || p[1] != '*') return p;
    p = commentClose(p + 2, end);
    if (p == nullptr) return nullptr;
  }
}

// "-mca name value", from the name on: at least one blank, then a value that
// is not empty; quotes around it are removed.
Line readDashedSetting(const char* name, const char* p, const char* end) {
  Line line{LineKind::MALFORMED, name, static_cast<size_t>(p - name), nullptr, 0};
  if (p == end || !isBlank(*p)) return line;
  p = skipBlanks(p, end);
  const char* stop = valueEnd(p, end);
  if (stop == p) return line;
  if (stop - p >= 2 && (*p == '"' || *p == '\'') && stop[-1] == *p) {
    ++p;
    --stop;
  }
  line.value = p;
  line.valueLength = static_cast<size_t>(stop - p);
  line.kind = LineKind::SETTING;
  return line;
}

// Reads one line's content in [p, end), outside any comment.
Line readLine(const char* p, const char* end) {
  p = skipComments(p, end);
  if (p == nullptr) return {LineKind::COMMENT_OPENED, nullptr, 0, nullptr, 0};
  if (p == end || startsWithWord(p, end, "-x")) return {};
  const bool dashed = startsWithWord(p, end, "-mca") || startsWithWord(p, end, "--mca");
  if (dashed) p = skipBlanks(p + (p[1] == '-' ? 5 : 4), end);
  const char* name = p;
  while (p < end && isNameCharacter(*p)) ++p;
  if (p == name) return {LineKind::MALFORMED, nullptr, 0, nullptr, 0};
  if (dashed) return readDashedSetting(name, p, end);
  Line line{LineKind::MALFORMED, name, static_cast<size_t>(p - name), nullptr, 0};
  p = skipBlanks(p, end);
  if (p == end || *p != '=') return line;
  p = skipBlanks(p + 1, end);
  line.value = p;
  line.valueLength = static_cast<size_t>(valueEnd(p, end) - p);
  line.kind = LineKind::SETTING;
  return line;
}

// The first directory of `searchPath` that holds the file `name` (of
// `length` bytes), as a path the reading owns; `name` itself when none
// does. Null when memory runs out.
const char* searchFor(ParamReading* reading, const char* name, size_t length,
                      const char* searchPath) {
  for (const char* dir = searchPath; dir != nullptr && *dir != '\0';) {
    const char* colon = std::strchr(dir, ':');
    const size_t dirLength = colon != nullptr ? static_cast<size_t>(colon - dir) : std::strlen(dir);
    if (dirLength > 0) {
      char* candidate = keep(reading, nullptr, dirLength + 1 + length);
      if (candidate == nullptr) return nullptr;
      std::memcpy(candidate, dir, dirLength);
      candidate[dirLength] = '/';
      std::memcpy(candidate + dirLength + 1, name, length);
      if (access(candidate, F_OK) == 0) return candidate;
    }
    dir = colon != nullptr ? colon + 1 : nullptr;
  }
  return name;
}

}  // namespace

bool readParamText(const char* file, const char* text, size_t length, ParamReading* reading) {
  const char* const end = text + length;
  const char* lineStart = text;
  int lineNumber = 1;
  int commentLine = 0;  // where the open block comment started, or 0
  const char* commentText = nullptr;
  const char* commentTextEnd = nullptr;
  while (lineStart < end) {
    const char* newline = static_cast<const char*>(
        std::memchr(lineStart, '\n', static_cast<size_t>(end - lineStart)));
    const char* lineEnd = newline != nullptr ? newline : end;
    const char* p = lineStart;
    if (commentLine != 0) {
      p = commentClose(p, lineEnd);
      if (p != nullptr) commentLine = 0;
    }
    if (p != nullptr && commentLine == 0) {
      const Line line = readLine(p, lineEnd);
      switch (line.kind) {
        case LineKind::SETTING:
          if (!addSetting(reading, file, lineNumber, line.name, line.nameLength, line.value,
                          line.valueLength)) {
            return false;
          }
          break;
        case LineKind::MALFORMED:
          if (!addProblem(reading, file, lineNumber, "malformed line", lineStart,
                          static_cast<size_t>(lineEnd - lineStart))) {
            return false;
          }
          break;
        case LineKind::COMMENT_OPENED:
          commentLine = lineNumber;
          commentText = lineStart;
          commentTextEnd = lineEnd;
          break;
        case LineKind::NOTHING:
          break;
      }
    }
    if (newline == nullptr) break;
    lineStart = newline + 1;
    ++lineNumber;
  }
  // The library reads the rest of such a file as one comment: whatever
  // was meant to follow sets nothing.
  if (commentLine != 0) {
    return addProblem(reading, file, commentLine, "comment never ends", commentText,
                      static_cast<size_t>(commentTextEnd - commentText));
  }
  return true;
}

bool readParamFile(const char* path, ParamReading* reading) {
  std::FILE* stream = std::fopen(path, "rb");
  if (stream == nullptr) {
    if (errno == ENOENT || errno == ENOTDIR) {
      ++reading->filesMissing;
      return true;
    }
    const char* file = keep(reading, path, std::strlen(path));
    return file != nullptr && addProblem(reading, file, 0, std::strerror(errno), "", 0);
  }
  const char* file = keep(reading, path, std::strlen(path));
  size_t size = 0;
  size_t capacity = 0;
  char* text = nullptr;
  const char* failure = nullptr;
  while (failure == nullptr) {
    if (size == capacity) {
      if (capacity >= MAX_PARAM_FILE_SIZE) {
        failure = "too large to be a parameter file";
        break;
      }
      capacity = std::max<size_t>(4096, capacity * 2);
      char* bigger = static_cast<char*>(std::realloc(text, capacity));
      if (bigger == nullptr) {
        failure = "out of memory";
        break;
      }
      text = bigger;
    }
    const size_t got = std::fread(text + size, 1, capacity - size, stream);
    size += got;
    if (got == 0) {
      if (std::ferror(stream) != 0) failure = std::strerror(errno);
      break;
    }
  }
  std::fclose(stream);
  bool ok = file != nullptr;
  if (ok && failure != nullptr) {
    ok = addProblem(reading, file, 0, failure, "", 0);
  } else if (ok) {
    ++reading->filesRead;
    ok = readParamText(file, text, size, reading);
  }
  std::free(text);
  return ok;
}

bool readParamFiles(const char* fileList, const char* searchPath, ParamReading* reading) {
  // The library's word for reading no file at all.
  if (std::strcmp(fileList, "none") == 0) return true;
  for (const char* item = fileList; item != nullptr;) {
    const char* comma = std::strchr(item, ',');
    const size_t length = comma != nullptr ? static_cast<size_t>(comma - item) : std::strlen(item);
    if (length > 0) {
      const char* name = keep(reading, item, length);
      const char* path =
          name == nullptr || name[0] == '/' ? name : searchFor(reading, name, length, searchPath);
      if (path == nullptr || !readParamFile(path, reading)) return false;
    }
    item = comma != nullptr ? comma + 1 : nullptr;
  }
  return true;
}

const char* const WITHOUT_PARAM_FILES[] = {
    "OMPI_MCA_mca_base_param_files=/dev/null",
    "OMPI_MCA_mca_base_override_param_file=/dev/null",
    nullptr,
};

bool namesParamFiles(const char* name) {
  return std::strcmp(name, "mca_base_param_files") == 0 ||
         std::strcmp(name, "mca_param_files") == 0 ||
         std::strcmp(name, "mca_base_override_param_file") == 0;
}

namespace {


bool startsWith(const char* text, const char* start) {
  return std::strncmp(text, start, std::strlen(start)) == 0;
}

// The length of `text` without `end`, or -1 when it does not end so.
long withoutEnd(const char* text, size_t length, const char* end) {
  const size_t endLength = std::strlen(end);
  if (length < endLength || std::strcmp(text + length - endLength, end) != 0) return -1;
  return static_cast<long>(length - endLength);
}

}  // namespace

const char* entryValue(const char* const* environment, const char* name) {
  const size_t length = std::strlen(name);
  for (const char* const* entry = environment; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=') {
      return *entry + length + 1;
    }
  }
  return nullptr;
}

const char* listedParamFiles(const char* const* environment) {
  const char* files = entryValue(environment, "OMPI_MCA_mca_base_param_files");
  return files != nullptr ? files : entryValue(environment, "OMPI_MCA_mca_param_files");
}

bool entryNamesParamFileList(const char* entry) {
  return startsWith(entry, PARAM_FILE_LIST_ENTRY) || startsWith(entry, "OMPI_MCA_mca_param_files=");
}

bool defaultParamFileList(const char* home, const char* overrideFile, char* list, size_t size) {
  const long directory =
      withoutEnd(overrideFile, std::strlen(overrideFile), OPEN_MPI_OVERRIDE_PARAM_FILE) - 1;
  if (directory <= 0 || overrideFile[directory] != '/') return false;
  const int written =
      home != nullptr && home[0] != '\0'
          ? std::snprintf(list, size, "%s/%s,%.*s/%s", home, OPEN_MPI_USER_PARAM_FILE,
                          static_cast<int>(directory), overrideFile, OPEN_MPI_SYSTEM_PARAM_FILE)
          : std::snprintf(list, size, "%.*s/%s", static_cast<int>(directory), overrideFile,
                          OPEN_MPI_SYSTEM_PARAM_FILE);
  return written > 0 && static_cast<size_t>(written) < size;
}

void writeParamLine(std::FILE* out, const FileSetting& setting) {
  std::fprintf(out, "%s = %s\n", setting.name, setting.value);
}

void releaseParamReading(ParamReading* reading) {
  for (int i = 0; i < reading->blockCount; ++i) std::free(reading->blocks[i]);
  std::free(reading->blocks);
  std::free(reading->settings);
  std::free(reading->problems);
  *reading = {};
}
