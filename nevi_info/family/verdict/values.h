#pragma once

// How a library reads the text of a setting, as measured by setting each
// text before a real MPI_Init of MPICH 4.0 and Open MPI 4.1. Each function
// answers the value the library takes, or that it refuses the text. Pure
// functions: nothing here asks the library.
//
// A refusal does not mean the same in both: MPICH refuses every text it
// cannot read and MPI_Init then fails; Open MPI reads every number
// somehow (as C reads it in any base, then a size letter), and for a word
// it does not know prints a warning and keeps the default, or fails,
// depending on the variable.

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

/// MPICH's reading of a range "LOW:HIGH" (the port range, held as two
/// integers): blanks, digits, optionally ':' and digits; false when
/// anything else follows.
bool mpichRange(const char* text, int* low, int* high);

/// MPICH's reading of a boolean: 1 for yes YES true TRUE on ON 1, 0 for
/// no NO false FALSE off OFF 0, -1 (refused) for anything else ("Yes",
/// " 1", "").
int mpichBoolean(const char* text);
