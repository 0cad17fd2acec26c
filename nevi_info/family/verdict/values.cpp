/*
 * Turns the text of a setting into the integer, range or boolean that the MPI libraries read from
 * it. The number readers share one pattern: skip blanks, consume the characters the grammar
 * allows, and accept only if that reaches the terminator. mpichIntegerWraps leaves the syntax to
 * mpichInteger, then walks the same text again to measure the number. The boolean readers compare
 * the whole text with the word tables, ignoring case only in anyLibraryBoolean.
 */
#include "nevi_info/family/verdict/values.h"

#include <strings.h>

#include <algorithm>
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

// N is deduced from the table, so tables of different lengths need no count passed along.
template <size_t N>
bool holdsWord(const char* const (&words)[N], const char* text, bool anyCase) {
  return std::ranges::any_of(words, [&](const char* word) {
    return (anyCase ? strcasecmp(text, word) : std::strcmp(text, word)) == 0;
  });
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
  // Tested after the '-', not instead of it: "-+5" is read as -5, while "+-5" stops at the '-' and
  // is refused.
  if (*p == '+') ++p;
  // The library adds digit by digit in an int: a number past its range
  // wraps, which unsigned arithmetic shows without overflowing here.
  unsigned number = 0;
  while (isDigit(*p)) number = number * 10U + static_cast<unsigned>(*p++ - '0');
  // A refusal leaves *value as the caller had it. Empty text gets past this with number still 0.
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
    // Leading zeros are already skipped, so only significant digits count. Eleven of them, at most
    // 99999999999, fit easily in 64 bits.
    if (digits == 11) return true;
    number = number * 10U + static_cast<unsigned>(*p - '0');
  }
  // The negative side reaches one further: 2147483648 wraps, -2147483648 does not.
  return number > (negative ? 2147483648ULL : 2147483647ULL);
}

bool mpichRange(const char* text, int* low, int* high) {
  const char* p = skipSpaces(text);
  unsigned first = 0;
  unsigned second = 0;
  while (isDigit(*p)) first = first * 10U + static_cast<unsigned>(*p++ - '0');
  // Without a colon the upper bound stays 0, so "1000" gives 1000 and 0.
  if (*p == ':') {
    ++p;
    while (isDigit(*p)) second = second * 10U + static_cast<unsigned>(*p++ - '0');
  }
  if (*p != '\0') return false;
  *low = static_cast<int>(first);
  *high = static_cast<int>(second);
  return true;
}

int mpichBoolean(const char* text) {
  if (holdsWord(MPICH_TRUE_WORDS, text, false)) return 1;
  if (holdsWord(MPICH_FALSE_WORDS, text, false)) return 0;
  return -1;
}
