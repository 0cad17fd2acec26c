#pragma once

#include "nevi_info/family/traits/family.h"

// Whether a library took a setting's text, judged from the value it holds:
// could the library have read the text as that value? Pure: the caller
// reads the value and hands it over, nothing here asks the library.

enum class Verdict {
  TAKEN,        // the library holds what the text says
  NOT_TAKEN,    // it holds something else: the text was ignored
  MISREAD,      // it holds neither the text's value nor its default
  CANNOT_TELL,  // nothing here tells (a text that differs, a list)
};

/// What a variable holds, as far as judging goes.
enum class HeldKind { TEXT, SIGNED, UNSIGNED, BOOLEAN, REAL, FLOAT, OTHER };

struct HeldValue {
  HeldKind kind = HeldKind::OTHER;
  int count = 1;                 // elements held; only one element is judged
  long long integer = 0;         // SIGNED, and UNSIGNED's bits
  long long second = 0;          // a second SIGNED element, as a range holds
  bool boolean = false;          // BOOLEAN
  double real = 0;               // REAL and FLOAT
  const char* text = "";         // TEXT
  const char* itemName = "";     // the enumeration item the value names, or empty
  const char* description = "";  // where MPICH lists the words an integer takes
};

/// The verdict on `text` for a variable holding `held` under a library of
/// `family`. Any library may have read a number in decimal or as C reads
/// it (0x, a leading 0), either with a k, m or g multiplier (powers of
/// 1024: `0x10k` is 16384, as Open MPI reads it), or a
/// boolean word of any library in any case; an enumeration's item in any
/// case. Under MPICH also what its own readers take (the empty text as 0);
/// and since it refuses every text it cannot read, a word it holds for an
/// integer without refusing was read (as its listed word where the list can
/// be read), and a range "LOW:HIGH" held as two integers. A number MPICH
/// wraps past the int range is misread.
Verdict judgeHeld(const char* text, LibraryFamily family, const HeldValue& held);

/// The verdict on `text` against the value text `held` that a reading of
/// the library in another process gave: the same text or word, the same
/// boolean, the same number; CANNOT_TELL when `held` is none of those.
Verdict judgeReadText(const char* text, const char* held);

/// A verdict weighed against the variable's default: a value that moved
/// from its default was taken under MPICH (it refuses what it cannot read,
/// so a word this program cannot map was read all the same); under another
/// library a text not taken that moved the value was misread.
Verdict judgeAgainstDefault(LibraryFamily family, Verdict verdict, bool moved);

/// Whether Open MPI reads `text` whole for a variable holding `held`: any
/// text for a text variable, a boolean word for a boolean, plain digits
/// (with a k, m or g) for a number without an enumeration. A variable that
/// holds its default after such a setting takes only its default; one that
/// holds it after anything else may have kept it for a text it could not
/// read.
bool openMpiReadsWhole(const char* text, const HeldValue& held);

/// Whether two settings of one variable ask for the same thing: the same
/// text, the same word in any case, or the same number.
bool sameRequest(const char* a, const char* b);
