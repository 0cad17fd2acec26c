#pragma once

#include <cstddef>
#include <cstdio>

// Close names for a name nobody declared: a case-insensitive edit distance
// (insertions, deletions, substitutions and swaps of neighbours count one
// each), kept only within a bound that grows with the name's length, so that
// a typo finds its name and an unrelated word finds nothing. No allocation:
// the closest few are kept as the names go by.

constexpr int MAX_SUGGESTIONS = 3;
constexpr int MAX_SUGGESTED_NAME = 255;

struct Suggestions {
  char wanted[MAX_SUGGESTED_NAME + 1];
  int wantedLength;
  int limit;  // the largest distance that still counts as close
  int count;
  int distances[MAX_SUGGESTIONS];
  char names[MAX_SUGGESTIONS][MAX_SUGGESTED_NAME + 1];
};

/// `c` in lower case when it is an ASCII capital: names and words are
/// compared in any letter case.
inline char foldCase(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

/// Whether `text` holds `word`, letters compared in any case; an empty word
/// is in every text.
bool holdsWord(const char* text, const char* word);

/// Starts a search for names close to `wanted`. A name longer than
/// MAX_SUGGESTED_NAME characters gets no suggestions.
void startSuggestions(Suggestions* suggestions, const char* wanted);

/// Keeps `name` when it is among the closest seen so far (first seen wins a
/// tie; a name already kept is not kept twice).
void considerName(Suggestions* suggestions, const char* name);

/// Makes `name` the one suggestion, however far it is from what was
/// wanted: the spelling meant is known (a misspelt prefix of a declared
/// name).
void suggestOnly(Suggestions* suggestions, const char* name);

/// Writes `lead` ("Did you mean "), then "A, B or C?" with each name after
/// `prefix`, and a newline; nothing when there is no suggestion.
void printSuggestions(std::FILE* stream, const Suggestions& suggestions, const char* lead,
                      const char* prefix);
