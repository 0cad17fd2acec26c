#include "nevi_info/verdict/values.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The blanks strtol and isspace skip.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

const char* skipSpaces(const char* text) {
  while (isSpace(*text)) ++text;
  return text;
}

const char* const MPICH_TRUE_WORDS[] = {"yes", "YES", "true", "TRUE", "on", "ON", "1"};
const char* const MPICH_FALSE_WORDS[] = {"no", "NO", "false", "FALSE", "off", "OFF", "0"};

const char* const OPEN_MPI_TRUE_WORDS[] = {"t", "true", "enabled", "yes", "y"};
const char* const OPEN_MPI_FALSE_WORDS[] = {"f", "false", "disabled", "no", "n"};

template <size_t N>
bool holdsWord(const char* const (&words)[N], const char* text, bool anyCase) {
  return std::ranges::any_of(words, [&](const char* word) {
    return (anyCase ? strcasecmp(text, word) : std::strcmp(text, word)) == 0;
  });
}

// Reads the whole text as a decimal long, as strtol(text, &end, 10) with
// nothing after it; false otherwise (and for the empty text).
bool wholeDecimal(const char* text, long* value) {
  char* end = nullptr;
  *value = std::strtol(text, &end, 10);
  return end != text && *end == '\0';
}

// Reads the whole text as strtol(text, &end, 0) does, nothing after it. The
// empty text counts as 0, as the library finds no character left over.
bool wholeNumber(const char* text, long* value) {
  char* end = nullptr;
  *value = std::strtol(text, &end, 0);
  return *end == '\0';
}

// Open MPI's words for a boolean: 1, 0, or -1.
int openMpiBooleanWord(const char* text, bool anyCase) {
  if (holdsWord(OPEN_MPI_TRUE_WORDS, text, anyCase)) return 1;
  if (holdsWord(OPEN_MPI_FALSE_WORDS, text, anyCase)) return 0;
  return -1;
}

// One item of a flag list: the flags it names, or false.
bool flagItem(const char* item, size_t length, const EnumerationWord* items, int count,
              long long* flags) {
  char text[64];
  if (length >= sizeof text) return false;
  std::memcpy(text, item, length);
  text[length] = '\0';
  long number = 0;
  const bool isNumber = wholeNumber(text, &number) && length > 0;
  bool found = false;
  for (int i = 0; i < count; ++i) {
    if (isNumber ? (number & items[i].value) != 0 : strcasecmp(text, items[i].name) == 0) {
      *flags |= items[i].value;
      found = true;
      if (!isNumber) break;
    }
  }
  return found;
}

// A boolean, or with `automatic` the auto_boolean that also takes "auto"
// and any case.
bool booleanItem(const char* text, bool automatic, long long* value) {
  const char* p = skipSpaces(text);
  long number = 0;
  if (wholeDecimal(p, &number)) {
    *value = number == 0 ? 0 : (number < 0 && automatic ? -1 : 1);
    return true;
  }
  const int word = openMpiBooleanWord(p, automatic);
  if (word >= 0) {
    *value = word;
    return true;
  }
  if (automatic && strcasecmp(p, "auto") == 0) {
    *value = -1;
    return true;
  }
  return false;
}

bool verbosityItem(const char* text, const EnumerationWord* items, int count, long long* value) {
  const char* p = skipSpaces(text);
  long number = 0;
  if (wholeDecimal(p, &number)) {
    *value = std::clamp(number, -1L, 100L);
    return true;
  }
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(p, items[i].name) == 0) {
      *value = items[i].value;
      return true;
    }
  }
  return false;
}

bool flagList(const char* text, const EnumerationWord* items, int count, long long* value) {
  long long flags = 0;
  for (const char* item = text; item != nullptr;) {
    const char* comma = std::strchr(item, ',');
    const size_t length = comma != nullptr ? static_cast<size_t>(comma - item) : std::strlen(item);
    // Empty items are skipped, as the library splits the list.
    if (length > 0 && !flagItem(item, length, items, count, &flags)) return false;
    item = comma != nullptr ? comma + 1 : nullptr;
  }
  *value = flags;
  return true;
}

bool plainItem(const char* text, const EnumerationWord* items, int count, long long* value) {
  long number = 0;
  const bool isNumber = wholeNumber(text, &number);
  for (int i = 0; i < count; ++i) {
    if ((isNumber && number == items[i].value) || strcasecmp(text, items[i].name) == 0) {
      *value = items[i].value;
      return true;
    }
  }
  return false;
}

}  // namespace

int anyLibraryBoolean(const char* text) {
  if (holdsWord(MPICH_TRUE_WORDS, text, true) || holdsWord(OPEN_MPI_TRUE_WORDS, text, true)) {
    return 1;
  }
  if (holdsWord(MPICH_FALSE_WORDS, text, true) || holdsWord(OPEN_MPI_FALSE_WORDS, text, true)) {
    return 0;
  }
  return -1;
}

bool mpichInteger(const char* text, int* value) {
  const char* p = skipSpaces(text);
  int sign = 1;
  if (*p == '-') {
    sign = -1;
    ++p;
  }
  if (*p == '+') ++p;
  // The library adds digit by digit in an int: a number past its range
  // wraps, which unsigned arithmetic shows without overflowing here.
  unsigned number = 0;
  while (isDigit(*p)) number = number * 10U + static_cast<unsigned>(*p++ - '0');
  if (*p != '\0') return false;
  *value = static_cast<int>(sign < 0 ? 0U - number : number);
  return true;
}

bool mpichIntegerWraps(const char* text) {
  int wrapped = 0;
  if (!mpichInteger(text, &wrapped)) return false;
  const char* p = skipSpaces(text);
  const bool negative = *p == '-';
  if (negative) ++p;
  if (*p == '+') ++p;
  while (*p == '0') ++p;
  // Past eleven digits the number is out of range whatever they are.
  unsigned long long number = 0;
  for (int digits = 0; isDigit(*p); ++p, ++digits) {
    if (digits == 11) return true;
    number = number * 10U + static_cast<unsigned>(*p - '0');
  }
  return number > (negative ? 2147483648ULL : 2147483647ULL);
}

int mpichBoolean(const char* text) {
  if (holdsWord(MPICH_TRUE_WORDS, text, false)) return 1;
  if (holdsWord(MPICH_FALSE_WORDS, text, false)) return 0;
  return -1;
}

bool mpichRange(const char* text, int* low, int* high) {
  const char* p = skipSpaces(text);
  unsigned first = 0;
  unsigned second = 0;
  while (isDigit(*p)) first = first * 10U + static_cast<unsigned>(*p++ - '0');
  if (*p == ':') {
    ++p;
    while (isDigit(*p)) second = second * 10U + static_cast<unsigned>(*p++ - '0');
  }
  if (*p != '\0') return false;
  *low = static_cast<int>(first);
  *high = static_cast<int>(second);
  return true;
}

void suggestMpichBoolean(Suggestions* suggestions) {
  for (const char* word : MPICH_TRUE_WORDS) considerName(suggestions, word);
  for (const char* word : MPICH_FALSE_WORDS) considerName(suggestions, word);
}

unsigned long long openMpiInteger(const char* text) {
  char* end = nullptr;
  const unsigned long long number = std::strtoull(text, &end, 0);
  if (end == text) return number;
  // The library shifts without a check: a size past the range wraps.
  unsigned shift = 0;
  switch (foldCase(*end)) {
    case 'g':
      shift = 30;
      break;
    case 'm':
      shift = 20;
      break;
    case 'k':
      shift = 10;
      break;
    default:
      break;
  }
  return shift < 64 ? number << shift : 0;
}

EnumerationKind enumerationKind(const char* enumerationName) {
  if (std::strcmp(enumerationName, "boolean") == 0) return EnumerationKind::BOOLEAN;
  if (std::strcmp(enumerationName, "auto_boolean") == 0) return EnumerationKind::AUTO_BOOLEAN;
  if (std::strcmp(enumerationName, "verbosity") == 0) return EnumerationKind::VERBOSITY;
  const size_t length = std::strlen(enumerationName);
  if (length >= 5 && std::strcmp(enumerationName + length - 5, "flags") == 0) {
    return EnumerationKind::FLAGS;
  }
  return EnumerationKind::PLAIN;
}

bool openMpiEnumeration(const char* text, EnumerationKind kind, const EnumerationWord* items,
                        int count, long long* value) {
  // The library starts every enumerated variable from 0 and leaves it there
  // for the empty text.
  if (*text == '\0') {
    *value = 0;
    return true;
  }
  switch (kind) {
    case EnumerationKind::BOOLEAN:
      return booleanItem(text, false, value);
    case EnumerationKind::AUTO_BOOLEAN:
      return booleanItem(text, true, value);
    case EnumerationKind::VERBOSITY:
      return verbosityItem(text, items, count, value);
    case EnumerationKind::FLAGS:
      return flagList(text, items, count, value);
    case EnumerationKind::PLAIN:
      return plainItem(text, items, count, value);
  }
  return false;
}

void suggestItems(Suggestions* suggestions, const EnumerationWord* items, int count) {
  for (int i = 0; i < count; ++i) considerName(suggestions, items[i].name);
}
