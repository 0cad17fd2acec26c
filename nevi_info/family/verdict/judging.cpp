#include "nevi_info/family/verdict/judging.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "nevi_info/base/suggest/suggest.h"
#include "nevi_info/family/verdict/listed_words.h"
#include "nevi_info/family/verdict/values.h"

namespace {

bool sameWord(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (foldCase(*a) != foldCase(*b)) return false;
  }
  return *a == *b;
}

// Reads the leading number of `text` in `base` as strtoll does, or as
// strtoull does for an unsigned variable (so values past LLONG_MAX, and -1
// as the largest, read as the library reads them), into the bit pattern the
// variable's value is compared by. False when there are no digits or they
// overflow.
bool readNumber(const char* text, int base, bool asUnsigned, unsigned long long* bits, char** end) {
  errno = 0;
  *bits = asUnsigned ? std::strtoull(text, end, base)
                     : static_cast<unsigned long long>(std::strtoll(text, end, base));
  return *end != text && errno == 0;
}

// Multiplies `bits` by `multiplier` when the product fits the variable's
// type: a size beyond it cannot be what the library read.
bool scaleNumber(unsigned long long* bits, long long multiplier, bool asUnsigned) {
  if (asUnsigned) {
    if (*bits > ULLONG_MAX / static_cast<unsigned long long>(multiplier)) return false;
    *bits *= static_cast<unsigned long long>(multiplier);
    return true;
  }
  const long long number = static_cast<long long>(*bits);
  if (number > LLONG_MAX / multiplier || number < LLONG_MIN / multiplier) return false;
  *bits = static_cast<unsigned long long>(number * multiplier);
  return true;
}

// Reads the leading number of `text` in `base`, then one size letter (k,
// m or g: the family room's), to the end of the text; false when anything
// else follows or the size does not fit.
bool readSize(const char* text, int base, bool asUnsigned, unsigned long long* bits) {
  char* end = nullptr;
  if (!readNumber(text, base, asUnsigned, bits, &end)) return false;
  const int shift = sizeSuffixShift(*end);
  if (shift > 0) ++end;
  return *end == '\0' && scaleNumber(bits, 1LL << shift, asUnsigned);
}

// The numbers a library could have read from `text`, as bit patterns:
// decimal with an optional k, m or g multiplier, the C reading of the
// digits in any base with one too (as Open MPI reads an integer: strtoull
// in base 0, then the letter, so 0x10k is 16384), and a boolean word as 1
// or 0.
int integerReadings(const char* text, bool asUnsigned, long long readings[3]) {
  int count = 0;
  unsigned long long bits = 0;
  if (readSize(text, 10, asUnsigned, &bits)) readings[count++] = static_cast<long long>(bits);
  if (readSize(text, 0, asUnsigned, &bits)) readings[count++] = static_cast<long long>(bits);
  const int word = anyLibraryBoolean(text);
  if (word >= 0) readings[count++] = word;
  return count;
}

Verdict judgeInteger(const char* text, bool asUnsigned, long long held) {
  long long readings[3];
  const int count = integerReadings(text, asUnsigned, readings);
  for (int i = 0; i < count; ++i) {
    if (readings[i] == held) return Verdict::TAKEN;
  }
  return Verdict::NOT_TAKEN;
}

Verdict judgeBoolean(const char* text, bool held) {
  long long readings[3];
  const int count = integerReadings(text, false, readings);
  for (int i = 0; i < count; ++i) {
    if ((readings[i] != 0) == held) return Verdict::TAKEN;
  }
  return Verdict::NOT_TAKEN;
}

Verdict judgeReal(const char* text, const HeldValue& held) {
  char* end = nullptr;
  const double number = std::strtod(text, &end);
  if (end == text || *end != '\0') return Verdict::NOT_TAKEN;
  // A float holds the setting rounded to float: 0.1 is taken as 0.1f.
  const bool same = held.kind == HeldKind::FLOAT
                        ? static_cast<float>(number) == static_cast<float>(held.real)
                        : number == held.real;
  return same ? Verdict::TAKEN : Verdict::NOT_TAKEN;
}

// Whether MPICH took a word for an integer variable: as the word its
// description lists at the position held (where the list can be read
// reliably), or as the default when the list cannot be read. A number it
// holds otherwise is no word, and is judged as a number.
bool mpichWordTaken(const char* text, const HeldValue& held) {
  if (held.kind != HeldKind::SIGNED) return false;
  // A word as MPICH's lists spell them: a letter, then letters, digits and
  // underscores.
  const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!isLetter(text[0]) || anyLibraryBoolean(text) >= 0) return false;
  for (const char* c = text; *c != '\0'; ++c) {
    if (!isLetter(*c) && *c != '_' && (*c < '0' || *c > '9')) return false;
  }
  ListedWords words{};
  readListedWords(held.description, &words);
  const int position = listedWordPosition(held.description, words, text);
  return position < 0 || position == held.integer;
}

// Whether MPICH reads `text` as the integer or boolean held: its own
// readers, which refuse everything else.
bool mpichReadsAsHeld(const char* text, const HeldValue& held) {
  int number = 0;
  switch (held.kind) {
    case HeldKind::SIGNED:
      return mpichInteger(text, &number) && number == held.integer;
    case HeldKind::BOOLEAN:
      return mpichBoolean(text) == (held.boolean ? 1 : 0);
    default:
      return false;
  }
}

Verdict judgeSingle(const char* text, const HeldValue& held) {
  if (held.itemName[0] != '\0' && sameWord(text, held.itemName)) return Verdict::TAKEN;
  switch (held.kind) {
    case HeldKind::SIGNED:
      return judgeInteger(text, false, held.integer);
    case HeldKind::UNSIGNED:
      return judgeInteger(text, true, held.integer);
    case HeldKind::BOOLEAN:
      return judgeBoolean(text, held.boolean);
    case HeldKind::REAL:
    case HeldKind::FLOAT:
      return judgeReal(text, held);
    default:
      return Verdict::CANNOT_TELL;
  }
}

}  // namespace

Verdict judgeHeld(const char* text, LibraryFamily family, const HeldValue& held) {
  if (held.kind == HeldKind::TEXT) {
    return std::strcmp(text, held.text) == 0 ? Verdict::TAKEN : Verdict::CANNOT_TELL;
  }
  // MPICH holds a range ("1000:2000", the port range) as two integers.
  int low = 0;
  int high = 0;
  if (readsRanges(family) && held.kind == HeldKind::SIGNED && held.count == 2 &&
      mpichRange(text, &low, &high)) {
    return low == held.integer && high == held.second ? Verdict::TAKEN : Verdict::NOT_TAKEN;
  }
  if (held.count != 1) return Verdict::CANNOT_TELL;
  // MPICH wraps a number past the int range: what it holds then is
  // neither the number asked for nor, but by chance, the default.
  if (wrapsLongIntegers(family) && held.kind == HeldKind::SIGNED &&
      held.itemName[0] == '\0' && mpichIntegerWraps(text)) {
    return Verdict::MISREAD;
  }
  const Verdict verdict = judgeSingle(text, held);
  if (verdict != Verdict::TAKEN && refusesUnreadText(family) &&
      (mpichReadsAsHeld(text, held) || mpichWordTaken(text, held))) {
    return Verdict::TAKEN;
  }
  return verdict;
}

Verdict judgeReadText(const char* text, const char* held) {
  if (std::strcmp(text, held) == 0 || sameWord(text, held)) return Verdict::TAKEN;
  const int heldBoolean = sameWord(held, "true") ? 1 : (sameWord(held, "false") ? 0 : -1);
  if (heldBoolean >= 0) {
    return anyLibraryBoolean(text) == heldBoolean ? Verdict::TAKEN : Verdict::NOT_TAKEN;
  }
  long long heldNumbers[3];
  if (integerReadings(held, false, heldNumbers) == 0) return Verdict::CANNOT_TELL;
  return judgeInteger(text, false, heldNumbers[0]);
}

Verdict judgeAgainstDefault(LibraryFamily family, Verdict verdict, bool moved) {
  if (!moved || (verdict != Verdict::NOT_TAKEN && verdict != Verdict::CANNOT_TELL)) {
    return verdict;
  }
  if (refusesUnreadText(family)) return Verdict::TAKEN;
  return verdict == Verdict::NOT_TAKEN ? Verdict::MISREAD : verdict;
}

bool openMpiReadsWhole(const char* text, const HeldValue& held) {
  switch (held.kind) {
    case HeldKind::TEXT:
      return true;
    case HeldKind::BOOLEAN:
      return anyLibraryBoolean(text) >= 0;
    case HeldKind::SIGNED:
    case HeldKind::UNSIGNED: {
      if (held.itemName[0] != '\0') return false;
      const char* p = text[0] == '-' ? text + 1 : text;
      if (*p < '0' || *p > '9') return false;
      while (*p >= '0' && *p <= '9') ++p;
      if (*p != '\0' && std::strchr("kKmMgG", *p) != nullptr) ++p;
      return *p == '\0';
    }
    default:
      return false;
  }
}

bool sameRequest(const char* a, const char* b) {
  if (std::strcmp(a, b) == 0 || sameWord(a, b)) return true;
  long long readingsA[3];
  long long readingsB[3];
  const int countA = integerReadings(a, false, readingsA);
  const int countB = integerReadings(b, false, readingsB);
  return countA > 0 && countB > 0 && readingsA[0] == readingsB[0];
}
