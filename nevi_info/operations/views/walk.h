#pragma once

// The walk that the performance variables and the event types share: in
// index order, every one, the one named `name`, or those whose name or
// description holds `word`. Private to the views.

#include <cstring>

#include "nevi_info/base/error/failure.h"
#include "nevi_info/base/suggest/suggest.h"

/// Whether an entry with `entryName` and `description` is wanted.
inline bool wanted(const char* entryName, const char* description, const char* name,
                   const char* word) {
  if (name != nullptr) return std::strcmp(entryName, name) == 0;
  if (word != nullptr) return holdsWord(entryName, word) || holdsWord(description, word);
  return true;
}

/// Reads each of `count` entries into `record` with `read(index, &info)` and
/// hands the wanted ones to `show(record)`. Returns NOT_FOUND (with the
/// names closest to `name` in `suggestions`) or NO_MATCH when nothing was
/// found; else the first failure, which ends the walk, or none.
template <typename Record, typename Read, typename Show>
Failure walkEntries(int count, const char* name, const char* word, Suggestions* suggestions,
                    Record* record, Read read, Show show) {
  if (name != nullptr) startSuggestions(suggestions, name);
  int shown = 0;
  for (int index = 0; index < count; ++index) {
    record->index = index;
    if (Failure failure = read(index, &record->info)) return failure;
    if (name != nullptr) considerName(suggestions, record->info.name);
    if (!wanted(record->info.name, record->info.description, name, word)) continue;
    if (Failure failure = show(record)) return failure;
    ++shown;
    if (name != nullptr) return Failure();
  }
  if (name != nullptr) return makeFailure(FailureKind::NOT_FOUND);
  if (word != nullptr && shown == 0) return makeFailure(FailureKind::NO_MATCH);
  return Failure();
}
