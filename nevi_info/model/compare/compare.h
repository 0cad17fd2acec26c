#pragma once

// What differs between snapshots of a library: objects added, removed,
// likely renamed and changed field by field between two; between many, the
// groups of snapshots that agree and each value with the snapshots holding
// it. Pure: snapshots in, findings out, nothing printed.

#include <cstddef>

#include "nevi_info/base/memory/array.h"
#include "nevi_info/model/snapshot/snapshot.h"

/// What narrows a comparison, as it narrows a listing: an object's name or
/// alias (-v NAME), a category and the variables it lists (-c NAME), a word
/// in a name or description (-find WORD). Null: not narrowed.
struct Narrowing {
  const char* name = nullptr;
  const char* category = nullptr;
  const char* word = nullptr;
};

enum class Change : unsigned char { ADDED, REMOVED, RENAMED, CHANGED };
constexpr int CHANGE_COUNT = 4;

/// One object that differs: the older side's and the newer side's (null
/// where it has none). A rename names the removed object and the added one.
struct Difference {
  Change change;
  SnapshotKind kind;
  const SnapshotObject* older;
  const SnapshotObject* newer;
};

/// Two snapshots compared, OLD against NEW.
struct Comparison {
  const Snapshot* older = nullptr;
  const Snapshot* newer = nullptr;
  /// Both come from the same family of libraries; when not, nothing else
  /// was compared.
  bool comparable = true;
  char olderFamily[64] = {};
  char newerFamily[64] = {};
  /// Sorted by kind, change and name.
  Array<Difference> differences;
  int counts[KIND_COUNT][CHANGE_COUNT] = {};
  /// A field one side's document does not hold: [0] missing in OLD, [1] in NEW.
  bool missing[2][KIND_COUNT][MAX_FIELDS] = {};
  /// Objects on both sides, and values left out as unstable.
  int common[KIND_COUNT] = {};
  int unstable = 0;
  /// The name or word that narrowed the comparison, or null; how many
  /// objects it selected on either side.
  const char* narrowedBy = nullptr;
  int selected = 0;
};

/// Compares `older` with `newer`, narrowed by `narrowing`. False when
/// memory ran out.
bool compareSnapshots(const Snapshot& older, const Snapshot& newer, const Narrowing& narrowing,
                      Comparison* comparison);

/// Whether the narrowing selects `object` of `snapshot`: by its name or
/// alias, a category it is listed in (or that it is), a word in its name or
/// description.
bool selectedBy(const Snapshot& snapshot, SnapshotKind kind, const SnapshotObject& object,
                const Narrowing& narrowing);

/// Whether `field` of a changed difference differs (and was compared).
bool fieldDiffers(const Comparison& comparison, const Difference& difference, int field);

/// How many differences there are in all.
int differenceCount(const Comparison& comparison);

/// The family of a library's version line: the words before its version
/// number ("MPICH", "Open MPI"). Writes at most `size` bytes into `family`.
void libraryFamily(const char* versionLine, char* family, std::size_t size);
