#include "nevi_info/family/verdict/listed_words.h"

#include <cstring>

namespace {

bool isWordCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// One "run<blanks>- " of the description: the run of word characters before
// the blanks, which ends where the word ends but may start inside the
// explanation before it.
struct Entry {
  int runStart;
  int runLength;
  int blanks;
};

// Finds the entries of the description's list: every "- " after blanks
// after a run.
int findEntries(const char* description, Entry* entries) {
  int count = 0;
  const int length = static_cast<int>(std::strlen(description));
  for (int i = 0; i + 1 < length && count < MAX_LISTED_WORDS; ++i) {
    if (description[i] != '-' || description[i + 1] != ' ') continue;
    int blanksStart = i;
    while (blanksStart > 0 && description[blanksStart - 1] == ' ') --blanksStart;
    int runStart = blanksStart;
    while (runStart > 0 && isWordCharacter(description[runStart - 1])) --runStart;
    if (blanksStart == i || runStart == blanksStart) continue;
    entries[count++] = {runStart, blanksStart - runStart, i - blanksStart};
  }
  return count;
}

// A run right after ')' is a whole word: the explanation before it ended.
bool isCertain(const char* description, const Entry& entry) {
  return entry.runStart > 0 && description[entry.runStart - 1] == ')';
}

// The column the padding reaches, from the certain words padded with two
// blanks or more; 0 when none shows it or two disagree.
int paddedWidth(const char* description, const Entry* entries, int count) {
  int width = 0;
  for (int i = 0; i < count; ++i) {
    if (!isCertain(description, entries[i]) || entries[i].blanks < 2) continue;
    const int entryWidth = entries[i].runLength + entries[i].blanks;
    if (width != 0 && width != entryWidth) return 0;
    width = entryWidth;
  }
  return width;
}

}  // namespace

void readListedWords(const char* description, ListedWords* words) {
  Entry entries[MAX_LISTED_WORDS];
  words->count = findEntries(description, entries);
  const int width = paddedWidth(description, entries, words->count);
  for (int i = 0; i < words->count; ++i) {
    const Entry& entry = entries[i];
    words->start[i] = entry.runStart;
    words->length[i] = 0;
    const int padded = width - entry.blanks;
    if (isCertain(description, entry)) {
      words->length[i] = entry.runLength;
    } else if (width > 0 && entry.blanks >= 2 && padded >= 1 && padded <= entry.runLength) {
      // Padded to the column: the word is as long as the padding leaves.
      words->start[i] = entry.runStart + entry.runLength - padded;
      words->length[i] = padded;
    }
  }
}

int listedWordPosition(const char* description, const ListedWords& words, const char* text) {
  const size_t length = std::strlen(text);
  for (int i = 0; i < words.count; ++i) {
    if (words.length[i] > 0 && static_cast<size_t>(words.length[i]) == length &&
        std::strncmp(description + words.start[i], text, length) == 0) {
      return i;
    }
  }
  return -1;
}

void suggestListedWords(Suggestions* suggestions, const char* description,
                        const ListedWords& words) {
  for (int i = 0; i < words.count; ++i) {
    if (words.length[i] == 0 || words.length[i] > MAX_SUGGESTED_NAME) continue;
    char word[MAX_SUGGESTED_NAME + 1];
    std::memcpy(word, description + words.start[i], static_cast<size_t>(words.length[i]));
    word[words.length[i]] = '\0';
    considerName(suggestions, word);
  }
}
