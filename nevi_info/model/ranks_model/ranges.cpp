/*
 * Turns sets of ranks and host names into short texts. Ranks are first coalesced into sorted,
 * separate ranges, which rankCount and ranksText then take as given. hostsText does its own
 * ordering: it splits each name into stem and number, sorts the parts so that names sharing a stem
 * are neighbours, and writes each such group with its runs of consecutive numbers. Both kinds of
 * text end in a NUL, and a failed append stops the work with false, leaving what was already
 * written in `text`.
 */
#include "nevi_info/model/ranks_model/ranges.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

bool appendText(Array<char>* text, const char* part) {
  return text->append(part, std::strlen(part));
}

bool appendNumber(Array<char>* text, long long number, int width) {
  // Room enough: a long long takes at most 20 characters with its sign, and the widths passed here
  // are 18 or less.
  char digits[32];
  std::snprintf(digits, sizeof digits, "%0*lld", width, number);
  return appendText(text, digits);
}

bool appendRange(Array<char>* text, long long first, long long last, int width) {
  if (!appendNumber(text, first, width)) return false;
  if (first == last) return true;
  return text->push('-') && appendNumber(text, last, width);
}

// A host name split into the part before a number at its end and that
// number. Numbers of more than 18 digits do not fit and stay in the stem. A
// number written with leading zeros keeps its width (node01 and node1 are
// two hosts); others are written as they are.
struct HostName {
  // Borrowed from the caller, whose strings must outlive the sort and the writing.
  const char* name;
  // The full length of the name when `numbered` is false.
  std::size_t stemLength;
  bool numbered;
  int width;  // the digits of a zero-padded number, else 0
  long long number;
};

HostName splitHost(const char* name) {
  const std::size_t length = std::strlen(name);
  std::size_t stem = length;
  while (stem > 0 && name[stem - 1] >= '0' && name[stem - 1] <= '9') --stem;
  HostName host{name, length, false, 0, 0};
  // With 18 digits at most, the number and its successor, which appendHosts computes, fit a long
  // long.
  if (stem == length || length - stem > 18) return host;
  host.stemLength = stem;
  host.numbered = true;
  // "node01" gets width 2; a lone "0" gets 0, so node0 and node1 can share a list.
  if (name[stem] == '0' && length - stem > 1) host.width = static_cast<int>(length - stem);
  for (std::size_t i = stem; i < length; ++i) host.number = host.number * 10 + (name[i] - '0');
  return host;
}

bool sameStem(const HostName& a, const HostName& b) {
  return a.numbered && b.numbered && a.width == b.width && a.stemLength == b.stemLength &&
         std::strncmp(a.name, b.name, a.stemLength) == 0;
}

// Must agree with sameStem: names it calls alike have to end up side by side, or hostsText would
// write their stem twice. An unnumbered name precedes numbered ones of its stem, so "a" comes
// before "a9".
bool hostBefore(const HostName& a, const HostName& b) {
  const int byStem = std::strncmp(a.name, b.name, std::min(a.stemLength, b.stemLength));
  if (byStem != 0) return byStem < 0;
  if (a.stemLength != b.stemLength) return a.stemLength < b.stemLength;
  if (a.numbered != b.numbered) return b.numbered;
  if (a.width != b.width) return a.width < b.width;
  return a.number < b.number;
}

// Appends names[first..end), which share their stem, as "stem[01-03,09]", or
// a name alone as it is.
bool appendHosts(Array<char>* text, const Array<HostName>& names, std::size_t first,
                 std::size_t end) {
  // Unnumbered names leave here too, since sameStem never groups them.
  if (end == first + 1) return appendText(text, names[first].name);
  if (!text->append(names[first].name, names[first].stemLength) || !text->push('[')) return false;
  for (std::size_t run = first; run < end;) {
    std::size_t last = run;
    while (last + 1 < end && names[last + 1].number == names[last].number + 1) ++last;
    if (run > first && !text->push(',')) return false;
    if (!appendRange(text, names[run].number, names[last].number, names[first].width)) {
      return false;
    }
    run = last + 1;
  }
  return text->push(']');
}

}  // namespace

void coalesceRanges(Array<RankRange>* ranges) {
  std::sort(ranges->begin(), ranges->end(),
            [](const RankRange& a, const RankRange& b) { return a.first < b.first; });
  // `kept` never passes the range being read, so joining in place overwrites nothing still needed.
  std::size_t kept = 0;
  for (const RankRange& range : *ranges) {
    // Touching counts as joining: 3-3 follows 0-2 because 3 <= 2 + 1. The sum is a long long since
    // `last` may be INT_MAX.
    if (kept > 0 && static_cast<long long>(range.first) <= (*ranges)[kept - 1].last + 1LL) {
      (*ranges)[kept - 1].last = std::max((*ranges)[kept - 1].last, range.last);
    } else {
      (*ranges)[kept++] = range;
    }
  }
  ranges->truncate(kept);
}

long long rankCount(const Array<RankRange>& ranges) {
  long long count = 0;
  for (const RankRange& range : ranges) {
    // Widened before subtracting: 0 to INT_MAX holds one rank more than an int can count.
    count += static_cast<long long>(range.last) - range.first + 1;
  }
  return count;
}

bool ranksText(const Array<RankRange>& ranges, Array<char>* text) {
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    if (i > 0 && !text->push(',')) return false;
    if (!appendRange(text, ranges[i].first, ranges[i].last, 0)) return false;
  }
  return text->push('\0');
}

bool hostsText(const char* const* hosts, std::size_t count, Array<char>* text) {
  Array<HostName> names;
  if (!names.reserve(count)) return false;
  for (std::size_t i = 0; i < count; ++i) names.push(splitHost(hosts[i]));
  std::sort(names.begin(), names.end(), hostBefore);
  for (std::size_t i = 0; i < names.size();) {
    std::size_t end = i + 1;
    while (end < names.size() && sameStem(names[i], names[end])) ++end;
    if ((i > 0 && !text->push(',')) || !appendHosts(text, names, i, end)) return false;
    i = end;
  }
  return text->push('\0');
}
