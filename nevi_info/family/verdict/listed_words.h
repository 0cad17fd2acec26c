#pragma once

#include "nevi_info/base/suggest/suggest.h"

// The words an MPICH variable takes, read from its description. MPICH
// lists them one a line, "word<padding>- explanation", but the tool
// interface hands the description over without its line breaks, so each
// word is glued to the explanation before it:
//   "...select bcast algorithmauto - Internal ... FILE)binomial      - Force
//    Binomial Treenb            - Force nonblocking algorithmsmp ..."
// Where a word starts is certain only after a ')' (the explanation ended
// with one) or, for a word padded with two blanks or more, from the column
// that such a certain word shows the padding reaches. Every other word is
// left unread: a wrong word offered to a user is worse than none. The
// library holds a taken word as its position in the list, from 0.

constexpr int MAX_LISTED_WORDS = 64;

/// The entries of a description's list, in order; a word that cannot be
/// read with certainty has length 0.
struct ListedWords {
  int count;
  int start[MAX_LISTED_WORDS];   // offset in the description
  int length[MAX_LISTED_WORDS];  // 0: not readable
};

/// Reads the list in `description`. Past MAX_LISTED_WORDS entries the
/// rest are not read.
void readListedWords(const char* description, ListedWords* words);

/// The position of the readable word equal to `text` (exactly, as MPICH
/// compares), or -1.
int listedWordPosition(const char* description, const ListedWords& words, const char* text);

/// Adds the readable words close to the word `suggestions` was started
/// with.
void suggestListedWords(Suggestions* suggestions, const char* description,
                        const ListedWords& words);
