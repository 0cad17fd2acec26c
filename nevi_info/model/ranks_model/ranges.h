#pragma once

// The compressed texts that name many processes at once: rank ranges
// ("0-3,8") and host lists ("node[01-04,09],login"), so that a group of
// 10,000 agreeing processes costs one line.

#include <cstddef>

#include "nevi_info/base/memory/array.h"

/// The ranks from `first` to `last`, both included.
struct RankRange {
  int first;
  int last;
};

/// Sorts `ranges` and joins those that overlap or touch, so that every rank
/// set has one form.
void coalesceRanges(Array<RankRange>* ranges);

/// How many ranks the coalesced `ranges` hold.
long long rankCount(const Array<RankRange>& ranges);

/// Appends the coalesced `ranges` as "0-3,8" and a NUL to `text`.
bool ranksText(const Array<RankRange>& ranges, Array<char>* text);

/// Appends the `count` distinct host names as one list and a NUL to `text`:
/// names that differ only in a number at their end are joined as
/// "stem[01-04,09]" (the numbers keep their width), the rest are written as
/// they are, all sorted, separated by ",".
bool hostsText(const char* const* hosts, std::size_t count, Array<char>* text);
