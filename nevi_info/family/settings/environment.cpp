#include "nevi_info/family/settings/environment.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A candidate for what a name meant, made by undoing one slip in its head.
struct Candidate {
  char text[MAX_MEANT_NAME];
  size_t length;
};

// What the search needs at hand while it tries each candidate.
struct Search {
  const SettingPrefix* prefix;
  size_t prefixLength;
  LibraryFamily family;
  IsDeclared declared;
  const void* context;
  MeantName* found;
};

// Whether `rest` (NUL-terminated) after the search's prefix reaches a
// declared variable: as the variable's rest, or as one of the family's other
// names.
bool restReaches(const Search& search, const char* rest) {
  char variable[MAX_MEANT_NAME + 16];
  const int written =
      std::snprintf(variable, sizeof variable, "%s%s", search.prefix->variablePrefix, rest);
  if (written <= 0 || static_cast<size_t>(written) >= sizeof variable) return false;
  if (search.declared(search.context, variable)) return true;
  const char* other = otherNameOf(search.family, rest, std::strlen(rest));
  return other != nullptr && search.declared(search.context, other);
}

// Whether the candidate starts with the prefix and its rest, in its own case
// or all in upper or lower case, reaches a declared variable; the rest
// found is kept.
bool tryCandidate(const Search& search, const Candidate& candidate) {
  const size_t p = search.prefixLength;
  if (candidate.length <= p || std::strncmp(candidate.text, search.prefix->prefix, p) != 0) {
    return false;
  }
  char* rest = search.found->rest;
  const size_t restLength = candidate.length - p;
  for (int fold = 0; fold < 3; ++fold) {
    for (size_t i = 0; i < restLength; ++i) {
      const char c = candidate.text[p + i];
      rest[i] = fold == 0 ? c : (fold == 1 ? upper(c) : lower(c));
    }
    rest[restLength] = '\0';
    if (restReaches(search, rest)) {
      search.found->prefix = search.prefix;
      return true;
    }
  }
  return false;
}

// The name with its head (the prefix's length) in upper or lower case.
bool tryOtherCase(const Search& search, const char* name, size_t length) {
  Candidate c;
  c.length = length;
  for (int fold = 0; fold < 2; ++fold) {
    for (size_t i = 0; i < length; ++i) {
      c.text[i] = i < search.prefixLength ? (fold == 0 ? upper(name[i]) : lower(name[i])) : name[i];
    }
    if (tryCandidate(search, c)) return true;
  }
  return false;
}

// The name without its byte at `i` (doubled or added there).
bool tryRemoved(const Search& search, const char* name, size_t length, size_t i) {
  Candidate c;
  std::memcpy(c.text, name, i);
  std::memcpy(c.text + i, name + i + 1, length - i - 1);
  c.length = length - 1;
  return tryCandidate(search, c);
}

// The name with a byte of the prefix put in at `i` (dropped there), or put
// in place of the byte there (a wrong one).
bool tryPutIn(const Search& search, const char* name, size_t length, size_t i) {
  Candidate c;
  for (size_t k = 0; k < search.prefixLength; ++k) {
    const char letter = search.prefix->prefix[k];
    for (size_t replace = 0; replace < 2; ++replace) {
      if (replace == 1 && name[i] == letter) continue;
      std::memcpy(c.text, name, i);
      c.text[i] = letter;
      std::memcpy(c.text + i + 1, name + i + replace, length - i - replace);
      c.length = length + 1 - replace;
      if (tryCandidate(search, c)) return true;
    }
  }
  return false;
}

// The name with its byte at `i` moved to `j` (two neighbours swapped among
// them).
bool tryMoved(const Search& search, const char* name, size_t length, size_t i, size_t j) {
  Candidate c;
  std::memcpy(c.text, name, length);
  if (j > i) {
    std::memmove(c.text + i, c.text + i + 1, j - i);
  } else {
    std::memmove(c.text + j + 1, c.text + j, i - j);
  }
  c.text[j] = name[i];
  c.length = length;
  return tryCandidate(search, c);
}

// Tries every way of undoing one slip in the first bytes of `name` (the
// prefix's length and two more), and the head in the other case.
bool undoOneSlip(const Search& search, const char* name, size_t length) {
  if (tryOtherCase(search, name, length)) return true;
  const size_t window = std::min(length, search.prefixLength + 2);
  for (size_t i = 0; i < window; ++i) {
    if (tryRemoved(search, name, length, i) || tryPutIn(search, name, length, i)) return true;
    for (size_t j = 0; j < window; ++j) {
      if (j != i && name[i] != name[j] && tryMoved(search, name, length, i, j)) return true;
    }
  }
  return false;
}

// Whether the head of `name` could be `prefix` after one slip or in the
// other case: all but two of the prefix's bytes, in either case, stand
// among the name's first bytes. Other software's names mostly fail here,
// before any candidate is made.
bool mayBePrefix(const char* name, size_t length, const char* prefix, size_t prefixLength) {
  size_t near = 0;
  const size_t head = std::min(length, prefixLength + 1);
  for (size_t k = 0; k < prefixLength; ++k) {
    for (size_t i = 0; i < head; ++i) {
      if (upper(name[i]) == prefix[k]) {
        ++near;
        break;
      }
    }
  }
  return near + 2 >= prefixLength;
}

// The prefixes of names that process managers and runtimes set for the
// processes of a job, and never a user's setting.
const char* const JOB_PREFIXES[] = {"PMI_", "PMIX_", "HYDRA_", "HYDI_", "SLURM_", "SLURMD_"};
const char* const JOB_NAMES[] = {"MPI_LOCALRANKID", "MPI_LOCALNRANKS"};

}  // namespace

bool findMeantName(LibraryFamily family, const char* name, size_t length, IsDeclared declared,
                   const void* context, MeantName* found) {
  // Room for a byte put in, and for the rest's NUL.
  if (length + 2 >= MAX_MEANT_NAME) return false;
  int count = 0;
  const SettingPrefix* prefixes = settingPrefixes(family, &count);
  for (int i = 0; i < count; ++i) {
    const SettingPrefix* prefix = &prefixes[i];
    const size_t prefixLength = std::strlen(prefix->prefix);
    if (length >= prefixLength && std::strncmp(name, prefix->prefix, prefixLength) == 0) {
      return false;
    }
  }
  for (int i = 0; i < count; ++i) {
    const SettingPrefix* prefix = &prefixes[i];
    const size_t prefixLength = std::strlen(prefix->prefix);
    if (!prefix->strict || !mayBePrefix(name, length, prefix->prefix, prefixLength)) continue;
    const Search search{prefix, prefixLength, family, declared, context, found};
    if (undoOneSlip(search, name, length)) return true;
  }
  return false;
}

bool isJobEntry(const char* entry, bool launched) {
  const char* equalsSign = std::strchr(entry, '=');
  const size_t length =
      equalsSign != nullptr ? static_cast<size_t>(equalsSign - entry) : std::strlen(entry);
  for (const char* prefix : JOB_PREFIXES) {
    if (std::strncmp(entry, prefix, std::strlen(prefix)) == 0) return true;
  }
  for (const char* name : JOB_NAMES) {
    if (std::strlen(name) == length && std::strncmp(entry, name, length) == 0) return true;
  }
  if (std::strncmp(entry, "OMPI_", 5) == 0 && std::strncmp(entry, "OMPI_MCA_", 9) != 0) return true;
  return launched && (isLauncherName(LibraryFamily::MPICH_FAMILY, entry, length) ||
                      isLauncherName(LibraryFamily::OPEN_MPI_FAMILY, entry, length));
}
