#pragma once

#include "nevi_info/suggest/suggest.h"

// How a library reads the text of a setting, as measured by setting each
// text before a real MPI_Init of MPICH 4.0 and Open MPI 4.1. Each function
// answers the value the library takes, or that it refuses the text. Pure
// functions: nothing here asks the library.
//
// A refusal does not mean the same in both: MPICH refuses every text it
// cannot read and MPI_Init then fails; Open MPI reads every number
// somehow, and for a word it does not know prints a warning and keeps the
// default, or fails, depending on the variable.

/// 1 or 0 for a word that some library reads as a boolean, in any case
/// (MPICH's and Open MPI's words together), -1 for anything else: what a
/// library of unknown ways may have taken for true or false.
int anyLibraryBoolean(const char* text);

// ---- MPICH

/// MPICH's reading of an integer variable (any MPI_INT variable that holds
/// neither a boolean nor a word): blanks, an optional '-', an optional '+',
/// then decimal digits to the end of the text. "010" is 10, "" is 0, a
/// number past the int range wraps as in the library, and anything else
/// ("2k", "0x10", "100 ", "yes") is refused: false.
bool mpichInteger(const char* text, int* value);

/// Whether MPICH takes `text` as an integer (mpichInteger) whose number
/// lies outside the int range: the variable then holds the wrapped value
/// ("4294967296" holds 0, "99999999999" 1215752191), which is neither what
/// was asked for nor the default, so the setting is misread.
bool mpichIntegerWraps(const char* text);

/// MPICH's reading of a boolean: 1 for yes YES true TRUE on ON 1, 0 for
/// no NO false FALSE off OFF 0, -1 (refused) for anything else ("Yes",
/// " 1", "").
int mpichBoolean(const char* text);

/// MPICH's reading of a range "LOW:HIGH" (the port range): blanks, digits,
/// optionally ':' and digits; false when anything else follows.
bool mpichRange(const char* text, int* low, int* high);

/// Adds the boolean words MPICH takes that are close to `text`.
void suggestMpichBoolean(Suggestions* suggestions);

// ---- Open MPI

/// Open MPI's reading of an integer or size variable, which never refuses:
/// a number as strtoull reads it in base 0 (so "010" is 8 and "0x10" 16,
/// and past the range it is the largest), times 1024, 1024^2 or 1024^3
/// when the next letter is k, m or g in either case; whatever follows is
/// ignored ("100x" is 100, "abc" 0). The bits, to be cut to the variable's
/// type.
unsigned long long openMpiInteger(const char* text);

/// The kinds of Open MPI enumerations, each read its own way; the kind
/// follows from the enumeration's name.
enum class EnumerationKind {
  PLAIN,         // an item's name in any case, or a number that is an item's value
  BOOLEAN,       // a decimal number, or t true enabled yes y / f false disabled no n
  AUTO_BOOLEAN,  // as BOOLEAN in any case, and auto; numbers by their sign
  VERBOSITY,     // a decimal number clamped to -1..100, or an item's name in lower case
  FLAGS,         // a ','-separated list of item names in any case or numbers
};

/// The kind of the enumeration named `enumerationName`.
EnumerationKind enumerationKind(const char* enumerationName);

/// One item of an enumeration as a text is read against it: its name, the
/// word a setting may give, and its value.
struct EnumerationWord {
  const char* name;
  long long value;
};

/// Open MPI's reading of `text` for a variable with an enumeration of
/// `count` items: true and the value it takes, false when it refuses.
bool openMpiEnumeration(const char* text, EnumerationKind kind, const EnumerationWord* items,
                        int count, long long* value);

/// Adds the items' names close to `text` (already started in
/// `suggestions`): what to offer for a refused word.
void suggestItems(Suggestions* suggestions, const EnumerationWord* items, int count);
