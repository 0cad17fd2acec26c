/*
 * Sorts many snapshots into groups of equal content and finds the fields in which the groups
 * differ. Each file is loaded and hashed; if its content is new, it is parsed, and each snapshot
 * either founds a group or is freed once its file is noted under an equal one. When the last file
 * is in, groups that differ only in left-out values are joined, and only then should spreads be
 * asked for. Files, families and both digest lists refer to a group by its index, so adding or
 * removing a group must keep them all in step.
 */
#include "nevi_info/model/compare/many.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "nevi_info/model/ranks_model/readings.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace {

// The value of a control variable that never tells snapshots apart.
bool valueLeftOut(const Collection& collection, const char* name) {
  if (isPerProcessVariable(name) || isPerJobVariable(name)) return true;
  // One group that read the variable as unstable is enough to leave its value out for the whole
  // collection.
  return std::ranges::any_of(collection.groups,
                             [&](const Snapshot* group) { return isUnstable(*group, name); });
}

// Text is hashed with its terminating zero, so that "ab", "c" and "a", "bc" give different bytes.
// Null is hashed as a single byte 1, which keeps an absent text apart from an empty one.
void hashText(XXH3_state_t* state, const char* text) {
  const char none = '\x01';
  if (text == nullptr) {
    XXH3_128bits_update(state, &none, 1);
  } else {
    XXH3_128bits_update(state, text, std::strlen(text) + 1);
  }
}

// A digest of everything a comparison looks at: not the host, not the time,
// not a value that was unstable or is per process by design.
XXH128_hash_t contentDigest(const Snapshot& snapshot) {
  XXH3_state_t state;
  XXH3_128bits_reset(&state);
  hashText(&state, snapshot.text(snapshot.library));
  hashText(&state, snapshot.text(snapshot.mpiVersion));
  for (int k = 0; k < KIND_COUNT; ++k) {
    const auto kind = static_cast<SnapshotKind>(k);
    // Two documents with the same objects still differ when one does not list a kind or does not
    // have a field, because holdsSpread treats them differently.
    XXH3_128bits_update(&state, &snapshot.listed[k], sizeof snapshot.listed[k]);
    XXH3_128bits_update(&state, snapshot.hasField[k], sizeof snapshot.hasField[k]);
    for (const SnapshotObject& object : snapshot.objects[k]) {
      const char* name = snapshot.texts.at(object.name);
      hashText(&state, name);
      for (int f = 0; fieldName(kind, f) != nullptr; ++f) {
        const bool leftOut =
            kind == CONTROL_VARIABLES && f == VALUE_FIELD &&
            (isPerProcessVariable(name) || isPerJobVariable(name) || isUnstable(snapshot, name));
        // The empty text takes the place of a left-out value, so whatever was read there, the
        // digest stays the same.
        hashText(&state, leftOut ? "" : snapshot.text(object.fields[f]));
      }
    }
  }
  for (std::uint32_t name : snapshot.unstable) hashText(&state, snapshot.texts.at(name));
  return XXH3_128bits_digest(&state);
}

bool noMemory(SnapshotError* error) {
  error->line = 0;
  std::snprintf(error->message, sizeof error->message, "cannot be held: out of memory");
  return false;
}

// A plain scan, as long as the number of entries in `seen`. Both 64-bit halves must match.
const Collection::Seen* findSeen(const Array<Collection::Seen>& seen, XXH128_hash_t digest) {
  for (const Collection::Seen& entry : seen) {
    if (entry.high == digest.high64 && entry.low == digest.low64) return &entry;
  }
  return nullptr;
}

// The entry is pushed last, after its three texts are stored, so a failure on the way leaves no
// half-filled file in the list.
bool addFile(Collection* collection, const char* path, const Snapshot& snapshot,
             std::uint32_t group) {
  SnapshotFile file{0, 0, 0, group};
  const char* host = snapshot.text(snapshot.host);
  const char* time = snapshot.text(snapshot.time);
  return collection->texts.add(path, &file.path) &&
         collection->texts.add(host != nullptr ? host : "(unknown host)", &file.host) &&
         collection->texts.add(time != nullptr ? time : "", &file.time) &&
         collection->files.push(file);
}

// Files the new group's family to it, a family of its own when no group
// before had it.
bool addFamily(Collection* collection, const Snapshot& snapshot) {
  // A longer family name is cut to fit, so two that agree up to the cut count as one family.
  char family[64];
  const char* library = snapshot.text(snapshot.library);
  libraryFamily(library != nullptr ? library : "", family, sizeof family);
  for (std::uint32_t f = 0; f < collection->families.size(); ++f) {
    if (std::strcmp(collection->familyNames.at(collection->families[f]), family) == 0) {
      return collection->familyOf.push(f);
    }
  }
  std::uint32_t name = 0;
  // Taken before the push, this is the index the new family gets. Groups of MPICH, Open MPI and
  // MPICH in that order give two families and familyOf 0, 1, 0.
  const auto position = static_cast<std::uint32_t>(collection->families.size());
  return collection->familyNames.add(family, &name) && collection->families.push(name) &&
         collection->familyOf.push(position);
}

// A file's name, and which part of it a snapshot is when it holds several.
bool labelOf(const char* path, const char* part, Array<char>* label) {
  label->clear();
  const char end = '\0';
  if (!label->append(path, std::strlen(path))) return false;
  if (part[0] != '\0' &&
      (!label->append(" ranks ", 7) || !label->append(part, std::strlen(part)))) {
    return false;
  }
  // The appended lengths leave out the terminating zero, so it is added here to make the label a C
  // string.
  return label->push(end);
}

}  // namespace

Collection::~Collection() {
  for (Snapshot* snapshot : groups) freeSnapshot(snapshot);
}

// The snapshot is taken over whatever the result: it ends up in a group or is freed here, and the
// caller must not free it even after false.
bool addSnapshot(Collection* collection, const char* label, Snapshot* snapshot,
                 std::uint32_t* group) {
  const XXH128_hash_t digest = contentDigest(*snapshot);
  const Collection::Seen* same = findSeen(collection->digests, digest);
  if (same != nullptr) {
    *group = same->group;
  } else {
    *group = static_cast<std::uint32_t>(collection->groups.size());
    if (!collection->groups.push(snapshot) ||
        !collection->digests.push({digest.high64, digest.low64, *group}) ||
        !addFamily(collection, *snapshot)) {
      // If the snapshot was already pushed when a later step failed, it must leave the list before
      // it is freed, or the destructor would free it a second time.
      if (collection->groups.size() > *group) collection->groups.truncate(*group);
      freeSnapshot(snapshot);
      return false;
    }
  }
  const bool added = addFile(collection, label, *snapshot, *group);
  // A repeat is freed only now, because addFile still reads its host and time.
  if (same != nullptr) freeSnapshot(snapshot);
  return added;
}

bool addSnapshots(Collection* collection, const char* path, SnapshotList* list) {
  Array<char> label;
  for (std::size_t i = 0; i < list->size(); ++i) {
    std::uint32_t group = 0;
    if (!labelOf(path, list->size() > 1 ? list->label(i) : "", &label) ||
        !addSnapshot(collection, label.data(), list->release(i), &group)) {
      return false;
    }
  }
  return true;
}

namespace {

// Null equals only null, so an absent text differs from an empty one.
bool sameText(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

// Whether two groups hold the same in everything compared, the values that
// no group compares left out. Each group's digest leaves out only its own
// unstable values, so a value read unstable in one snapshot and written in
// another keeps their digests apart although no comparison could tell them
// apart.
bool groupsEqual(const Collection& collection, const Snapshot& a, const Snapshot& b) {
  if (!sameText(a.text(a.library), b.text(b.library)) ||
      !sameText(a.text(a.mpiVersion), b.text(b.mpiVersion))) {
    return false;
  }
  for (int k = 0; k < KIND_COUNT; ++k) {
    const auto kind = static_cast<SnapshotKind>(k);
    if (a.listed[k] != b.listed[k] ||
        std::memcmp(a.hasField[k], b.hasField[k], sizeof a.hasField[k]) != 0 ||
        a.objects[k].size() != b.objects[k].size()) {
      return false;
    }
    // Objects can be compared index by index because each kind is sorted by name and holds a name
    // once. The first differing name means that the two sets differ.
    for (std::size_t i = 0; i < a.objects[k].size(); ++i) {
      const SnapshotObject& left = a.objects[k][i];
      const SnapshotObject& right = b.objects[k][i];
      const char* name = a.texts.at(left.name);
      if (std::strcmp(name, b.texts.at(right.name)) != 0) return false;
      for (int f = 0; fieldName(kind, f) != nullptr; ++f) {
        if (kind == CONTROL_VARIABLES && f == VALUE_FIELD && valueLeftOut(collection, name)) {
          continue;
        }
        if (!sameText(a.text(left.fields[f]), b.text(right.fields[f]))) return false;
      }
    }
  }
  return true;
}

// Adds `from`'s unstable names to `into`'s, which stay sorted, so that the
// joined group still leaves out every value either left out.
bool joinUnstable(Snapshot* into, const Snapshot& from) {
  for (const std::uint32_t name : from.unstable) {
    const char* text = from.texts.at(name);
    if (isUnstable(*into, text)) continue;
    std::uint32_t position = 0;
    if (!into->texts.add(text, &position) || !into->unstable.push(position)) return false;
    // The new name is pushed at the end and swapped down to its place: A, D and a new B become A,
    // D, B and then A, B, D.
    for (std::size_t i = into->unstable.size() - 1;
         i > 0 && std::strcmp(into->texts.at(into->unstable[i - 1]), text) > 0; --i) {
      std::swap(into->unstable[i - 1], into->unstable[i]);
    }
  }
  into->listsUnstable = into->listsUnstable || from.listsUnstable;
  return true;
}

// What was group `from` is group `into` (before it), and the groups after
// `from` move one place down.
std::uint32_t movedGroup(std::uint32_t group, std::uint32_t from, std::uint32_t into) {
  // With `from` 3 and `into` 1, group 3 becomes 1, group 5 becomes 4 and group 2 stays 2.
  if (group == from) return into;
  return group > from ? group - 1 : group;
}

// Needs `into` below `from`, since only then does the surviving group keep its index. The family
// list can stay as it is, because the surviving group belongs to the same family.
void removeGroup(Collection* collection, std::uint32_t from, std::uint32_t into) {
  freeSnapshot(collection->groups[from]);
  for (std::size_t g = from; g + 1 < collection->groups.size(); ++g) {
    collection->groups[g] = collection->groups[g + 1];
    collection->familyOf[g] = collection->familyOf[g + 1];
  }
  collection->groups.truncate(collection->groups.size() - 1);
  collection->familyOf.truncate(collection->familyOf.size() - 1);
  for (SnapshotFile& file : collection->files) file.group = movedGroup(file.group, from, into);
  for (Collection::Seen& seen : collection->contents) {
    seen.group = movedGroup(seen.group, from, into);
  }
  // The removed group's digest is kept and now leads to the surviving group, so a later snapshot
  // with that content still finds it.
  for (Collection::Seen& seen : collection->digests) seen.group = movedGroup(seen.group, from, into);
}

}  // namespace

// Compares each group with those before it and joins it to the first that agrees. Joining keeps
// every unstable name, so the set of left-out values does not change on the way and one pass is
// enough.
bool joinAgreeingGroups(Collection* collection) {
  for (std::uint32_t g = 1; g < collection->groups.size();) {
    std::uint32_t h = 0;
    while (h < g && (collection->familyOf[h] != collection->familyOf[g] ||
                     !groupsEqual(*collection, *collection->groups[h], *collection->groups[g]))) {
      ++h;
    }
    if (h == g) {
      ++g;
      continue;
    }
    // The unstable names must be taken over first, because removeGroup frees the snapshot they are
    // read from. `g` is not advanced afterwards: the next group has moved into its place.
    if (!joinUnstable(collection->groups[h], *collection->groups[g])) return false;
    removeGroup(collection, g, h);
  }
  return true;
}

bool collectSnapshots(const char* const* paths, int count, Collection* collection,
                      const char** failedPath, SnapshotError* error) {
  Array<char> bytes;
  // `*failedPath` is set before the file is loaded, so it already names the right file when any
  // step of this round fails.
  for (int i = 0; i < count; ++i) {
    *failedPath = paths[i];
    if (!loadSnapshotFile(paths[i], &bytes, error)) return false;
    const XXH128_hash_t bytesDigest = XXH3_128bits(bytes.data(), bytes.size());
    if (const Collection::Seen* seen = findSeen(collection->contents, bytesDigest)) {
      const Snapshot* group = collection->groups[seen->group];
      if (!addFile(collection, paths[i], *group, seen->group)) {
        return noMemory(error);
      }
      continue;
    }
    SnapshotList list;
    if (!readSnapshots(bytes.data(), bytes.size(), &list, error)) return false;
    std::uint32_t group = 0;
    // A job's file stands for several groups: seen again, it is read again.
    if (list.size() == 1) {
      // The content is noted after the snapshot is added, as only then is its group number known.
      if (!addSnapshot(collection, paths[i], list.release(0), &group) ||
          !collection->contents.push({bytesDigest.high64, bytesDigest.low64, group})) {
        return noMemory(error);
      }
    } else if (!addSnapshots(collection, paths[i], &list)) {
      return noMemory(error);
    }
  }
  // Joining waits for the last file, since even that one may show a value to be unstable and so
  // make earlier groups agree.
  if (!joinAgreeingGroups(collection)) return noMemory(error);
  return true;
}

bool holdsSpread(const Snapshot& snapshot, const Spread& spread) {
  if (!snapshot.listed[spread.kind]) return false;
  // A field of -1 asks about the declaration alone and must not be used as an index.
  if (spread.field >= 0 && !snapshot.hasField[spread.kind][spread.field]) return false;
  // In the snapshot of a job's group, a per-process variable counts as not held.
  return spread.kind != CONTROL_VARIABLES || !snapshot.jobGroup ||
         !isPerProcessVariable(spread.name);
}

const char* spreadText(const Snapshot& snapshot, const Spread& spread) {
  if (!holdsSpread(snapshot, spread)) return "(not in its document)";
  const SnapshotObject* object = findObject(snapshot, spread.kind, spread.name);
  // An object missing from a document that lists its kind gives null, which differs from
  // "(declared)". That is how groupsAgree notices an object that only some groups declare.
  if (object == nullptr) return nullptr;
  if (spread.field < 0) return "(declared)";
  return snapshot.text(object->fields[spread.field]);
}

namespace {

// The groups of one family, which alone are compared with each other.
struct Family {
  const Collection& collection;
  std::uint32_t family;

  bool holds(std::size_t group) const { return collection.familyOf[group] == family; }
};

// Every group's names of one kind, sorted, each once.
bool namesOf(const Family& family, SnapshotKind kind, Array<const char*>* names) {
  const Collection& collection = family.collection;
  for (std::size_t g = 0; g < collection.groups.size(); ++g) {
    if (!family.holds(g)) continue;
    const Snapshot* group = collection.groups[g];
    for (const SnapshotObject& object : group->objects[kind]) {
      // The pointers lead into the groups' own text stores, so they hold only as long as those
      // groups do.
      if (!names->push(group->texts.at(object.name))) return false;
    }
  }
  std::sort(names->begin(), names->end(),
            [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
  // Sorting has put equal names side by side, so comparing with the last one kept is enough: A, B,
  // B becomes A, B.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < names->size(); ++i) {
    if (kept == 0 || std::strcmp((*names)[kept - 1], (*names)[i]) != 0) {
      (*names)[kept++] = (*names)[i];
    }
  }
  names->truncate(kept);
  return true;
}

// An object is compared when the narrowing selects it in any group.
bool narrowedAway(const Family& family, const Narrowing& narrowing, SnapshotKind kind,
                  const char* name) {
  const Collection& collection = family.collection;
  for (std::size_t g = 0; g < collection.groups.size(); ++g) {
    if (!family.holds(g)) continue;
    const SnapshotObject* object = findObject(*collection.groups[g], kind, name);
    if (object != nullptr && selectedBy(*collection.groups[g], kind, *object, narrowing)) {
      return false;
    }
  }
  return true;
}

// Whether every group whose document holds the spread holds the same for it.
bool groupsAgree(const Family& family, const Spread& spread) {
  // Every holder is compared with the first one only, which suffices because equality carries
  // over. With one holder or none, the groups agree.
  const Collection& collection = family.collection;
  const Snapshot* first = nullptr;
  for (std::size_t g = 0; g < collection.groups.size(); ++g) {
    const Snapshot* group = collection.groups[g];
    if (!family.holds(g) || !holdsSpread(*group, spread)) continue;
    if (first == nullptr) {
      first = group;
    } else if (!sameText(spreadText(*group, spread), spreadText(*first, spread))) {
      return false;
    }
  }
  return true;
}

// The spreads of one object: declared by some groups only, or each field
// not all hold alike.
bool addSpreads(const Family& family, SnapshotKind kind, const char* name, Array<Spread>* spreads) {
  const Spread declared{kind, name, -1, family.family};
  // When only some groups declare the object, that is its one spread. Its fields are skipped, as
  // each would merely repeat that the object is missing.
  if (!groupsAgree(family, declared)) return spreads->push(declared);
  for (int f = 0; fieldName(kind, f) != nullptr; ++f) {
    if (kind == CONTROL_VARIABLES && f == VALUE_FIELD && valueLeftOut(family.collection, name)) {
      continue;
    }
    const Spread spread{kind, name, f, family.family};
    if (!groupsAgree(family, spread) && !spreads->push(spread)) return false;
  }
  return true;
}

}  // namespace

// Works family by family, so groups of different libraries are not set against each other. The
// spreads point at names inside the groups, so the collection must outlive them and its groups
// must not be joined afterwards.
bool spreadsOf(const Collection& collection, const Narrowing& narrowing, Array<Spread>* spreads) {
  for (std::uint32_t f = 0; f < collection.families.size(); ++f) {
    const Family family{collection, f};
    for (int k = 0; k < KIND_COUNT; ++k) {
      const auto kind = static_cast<SnapshotKind>(k);
      Array<const char*> names;
      if (!namesOf(family, kind, &names)) return false;
      for (const char* name : names) {
        if (narrowedAway(family, narrowing, kind, name)) continue;
        if (!addSpreads(family, kind, name, spreads)) return false;
      }
    }
  }
  return true;
}
