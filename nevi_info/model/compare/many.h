#pragma once

// Many snapshots at once (one per node): files read one at a time, grouped
// by what they hold, so that memory grows with the distinct snapshots and
// not with the files.

#include <cstdint>

#include "nevi_info/model/compare/compare.h"
#include "nevi_info/base/memory/array.h"
#include "nevi_info/model/snapshot/job.h"
#include "nevi_info/model/snapshot/snapshot.h"

/// One file given, the host its snapshot was taken on and its group.
struct SnapshotFile {
  std::uint32_t path;
  std::uint32_t host;  // "(unknown host)" for a snapshot that names none
  std::uint32_t time;  // "" for a snapshot that has none
  std::uint32_t group;
};

/// The files and one snapshot per group of files that agree: equal in
/// everything compared (the host, the time and the values left out as
/// unstable, per process or per job are not).
class Collection {
 public:
  Collection() = default;
  ~Collection();
  Collection(const Collection&) = delete;
  Collection& operator=(const Collection&) = delete;
  Collection(Collection&&) = delete;
  Collection& operator=(Collection&&) = delete;

  TextStore texts;  // the files' paths and hosts
  Array<SnapshotFile> files;
  Array<Snapshot*> groups;
  // Every distinct file content seen, with its group: a file whose bytes
  // were seen before is not read again.
  struct Seen {
    std::uint64_t high;
    std::uint64_t low;
    std::uint32_t group;
  };
  Array<Seen> contents;
  Array<Seen> digests;  // each group's digest of what is compared
  // Each family of libraries ("MPICH", "Open MPI") in the order its first
  // group came, and each group's: groups are compared within their family
  // only.
  TextStore familyNames;
  Array<std::uint32_t> families;  // positions in familyNames
  Array<std::uint32_t> familyOf;  // for each group, a position in families
};

/// Adds `snapshot` (made by newSnapshot, now the collection's) as the file
/// `label`, into the group of an equal one or a group of its own, which
/// `group` names. False when memory ran out.
bool addSnapshot(Collection* collection, const char* label, Snapshot* snapshot,
                 std::uint32_t* group);
/// Adds every snapshot of `list`, read from the file `path`: each labelled
/// with its part of the file ("job.json ranks 0-3") when there are several.
bool addSnapshots(Collection* collection, const char* path, SnapshotList* list);

/// Joins the groups that differ only in values some group left out as
/// unstable: a value read unstable in one snapshot and written in another
/// tells nothing apart. Every reading of groups ends with it; false when
/// memory ran out.
bool joinAgreeingGroups(Collection* collection);

/// Reads each of the `count` files into `collection`, a job snapshot as its
/// groups. False at the first
/// file that is no snapshot: `*failedPath` names it and `error` says why;
/// out of memory, `error` says so.
bool collectSnapshots(const char* const* paths, int count, Collection* collection,
                      const char** failedPath, SnapshotError* error);

/// A field that differs between groups; `field` -1: the object is declared
/// in some groups only.
struct Spread {
  SnapshotKind kind;
  const char* name;
  int field;
  std::uint32_t family;  // the family whose groups differ
};

/// Every field that differs between the groups of one family, by family,
/// kind and name.
bool spreadsOf(const Collection& collection, const Narrowing& narrowing, Array<Spread>* spreads);

/// Whether group `group` of `collection` is of the family the spread
/// compares: the groups of other libraries are not shown with it.
inline bool inFamilyOf(const Collection& collection, std::size_t group, const Spread& spread) {
  return collection.familyOf[group] == spread.family;
}

/// Whether `snapshot`'s document holds what the spread is about: it lists
/// the kind and has the field, and reads the variable.
bool holdsSpread(const Snapshot& snapshot, const Spread& spread);

/// What group `snapshot` holds for the spread: "(not in its document)"
/// where it does not hold it; the field's text, "(declared)"
/// for an object present when `field` is -1, or null where the snapshot
/// lacks the object.
const char* spreadText(const Snapshot& snapshot, const Spread& spread);
