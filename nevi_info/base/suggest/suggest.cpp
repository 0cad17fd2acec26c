/*
 * Collects up to three near matches for a mistyped name in a caller-owned Suggestions and prints
 * them as a question. startSuggestions must run before considerName, because it stores the wanted
 * name and the distance limit that each candidate is measured against. Candidates then pass one at
 * a time through a bounded edit distance and are inserted in order of distance, so printing just
 * walks the array. suggestOnly bypasses the measuring and replaces whatever was kept.
 */
#include "nevi_info/base/suggest/suggest.h"

#include <algorithm>
#include <cstring>

namespace {

bool sameLetter(char a, char b) { return foldCase(a) == foldCase(b); }

// A quarter of the name's length, at least one edit and at most five: one
// typo in a short name, a few in a long one, never a different word.
int closeLimit(int length) { return std::clamp(length / 4, 1, 5); }

}  // namespace

bool holdsWord(const char* text, const char* word) {
  if (word[0] == '\0') return true;
  for (; *text != '\0'; ++text) {
    size_t i = 0;
    while (word[i] != '\0' && text[i] != '\0' && foldCase(text[i]) == foldCase(word[i])) ++i;
    if (word[i] == '\0') return true;
  }
  return false;
}

void startSuggestions(Suggestions* suggestions, const char* wanted) {
  // Counting stops one past the maximum, so a huge name costs no full scan and 256 simply means
  // too long.
  const size_t length = strnlen(wanted, MAX_SUGGESTED_NAME + 1);
  suggestions->count = 0;
  suggestions->wanted[0] = '\0';
  suggestions->wantedLength = -1;
  // A negative limit marks the search as closed: considerName returns at once, so a name too long
  // to store gets no suggestions.
  suggestions->limit = -1;
  if (length > MAX_SUGGESTED_NAME) return;
  std::memcpy(suggestions->wanted, wanted, length + 1);
  suggestions->wantedLength = static_cast<int>(length);
  suggestions->limit = closeLimit(static_cast<int>(length));
}

namespace {

// The distance between two names, or `limit` + 1 when it exceeds `limit`.
int nameDistance(const char* a, size_t aLength, const char* b, size_t bLength, int limit) {
  if (aLength > MAX_SUGGESTED_NAME || bLength > MAX_SUGGESTED_NAME) return limit + 1;
  const int gap = static_cast<int>(aLength > bLength ? aLength - bLength : bLength - aLength);
  // Each unit of length difference costs at least one insertion or deletion, so the table cannot
  // bring the distance back under the limit.
  if (gap > limit) return limit + 1;
  // Three rows of the distance table: two back for a swap of neighbours.
  int rows[3][MAX_SUGGESTED_NAME + 1];
  int* older = rows[0];
  int* previous = rows[1];
  int* current = rows[2];
  for (size_t j = 0; j <= bLength; ++j) previous[j] = static_cast<int>(j);
  for (size_t i = 1; i <= aLength; ++i) {
    current[0] = static_cast<int>(i);
    int rowBest = current[0];
    for (size_t j = 1; j <= bLength; ++j) {
      const int cost = sameLetter(a[i - 1], b[j - 1]) ? 0 : 1;
      int best = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      // For "DATALOPO" against "DATALOOP", the last two letters match crosswise, so the cell costs
      // one edit from two rows back instead of two substitutions.
      if (i > 1 && j > 1 && sameLetter(a[i - 1], b[j - 2]) && sameLetter(a[i - 2], b[j - 1])) {
        best = std::min(best, older[j - 2] + 1);
      }
      current[j] = best;
      rowBest = std::min(rowBest, best);
    }
    // Later rows cannot recover, even by a swap: it adds one to a cell of the older row, and this
    // row already holds a value no larger than that sum.
    if (rowBest > limit) return limit + 1;
    int* spare = older;
    older = previous;
    previous = current;
    current = spare;
  }
  return std::min(previous[bLength], limit + 1);
}

}  // namespace

void considerName(Suggestions* suggestions, const char* name) {
  if (suggestions->limit < 0) return;
  const size_t length = strnlen(name, MAX_SUGGESTED_NAME + 1);
  // The very name asked for is no suggestion: it was not found as it is.
  if (std::strcmp(name, suggestions->wanted) == 0) return;
  const int distance = nameDistance(suggestions->wanted, suggestions->wantedLength, name, length,
                                    suggestions->limit);
  if (distance > suggestions->limit) return;
  for (int i = 0; i < suggestions->count; ++i) {
    if (std::strcmp(suggestions->names[i], name) == 0) return;
  }
  // Only strictly larger distances are passed, so a tie lands behind the names seen earlier.
  int slot = suggestions->count;
  while (slot > 0 && suggestions->distances[slot - 1] > distance) --slot;
  if (slot >= MAX_SUGGESTIONS) return;
  // When the list is full the shift starts at the last slot, which overwrites the farthest name.
  const int last = std::min(suggestions->count, MAX_SUGGESTIONS - 1);
  for (int i = last; i > slot; --i) {
    suggestions->distances[i] = suggestions->distances[i - 1];
    std::memcpy(suggestions->names[i], suggestions->names[i - 1], sizeof suggestions->names[i]);
  }
  suggestions->distances[slot] = distance;
  std::memcpy(suggestions->names[slot], name, length + 1);
  suggestions->count = std::min(suggestions->count + 1, MAX_SUGGESTIONS);
}

void suggestOnly(Suggestions* suggestions, const char* name) {
  const size_t length = strnlen(name, MAX_SUGGESTED_NAME + 1);
  suggestions->count = 0;
  if (length > MAX_SUGGESTED_NAME) return;
  std::memcpy(suggestions->names[0], name, length + 1);
  suggestions->distances[0] = 0;
  suggestions->count = 1;
}

void printSuggestions(std::FILE* stream, const Suggestions& suggestions, const char* lead,
                      const char* prefix) {
  if (suggestions.count == 0) return;
  std::fputs(lead, stream);
  for (int i = 0; i < suggestions.count; ++i) {
    if (i > 0) std::fputs(i + 1 == suggestions.count ? " or " : ", ", stream);
    std::fprintf(stream, "%s%s", prefix, suggestions.names[i]);
  }
  std::fputs("?\n", stream);
}
