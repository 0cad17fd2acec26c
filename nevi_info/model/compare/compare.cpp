/*
 * Compares two snapshots kind by kind and collects what changed between them. compareSnapshots
 * first checks that both come from the same library family, then walks each kind's sorted objects
 * side by side. An object on both sides is compared field by field, while one on a single side is
 * set aside, then paired as a rename or reported as removed or added. The result points into both
 * snapshots, which must outlive it and which fieldDiffers reads again.
 */
#include "nevi_info/model/compare/compare.h"

#include <algorithm>
#include <cstring>

#include "nevi_info/model/ranks_model/readings.h"
#include "nevi_info/base/suggest/suggest.h"

namespace {

const char* nameOf(const Snapshot& snapshot, const SnapshotObject& object) {
  return snapshot.texts.at(object.name);
}

const char* fieldOf(const Snapshot& snapshot, const SnapshotObject& object, int field) {
  return snapshot.text(object.fields[field]);
}

// Whether a list laid out as "a, b, c" holds `item`.
bool listHolds(const char* list, const char* item) {
  if (list == nullptr) return false;
  // Whole items are compared, so "io" is not found in "mpi_io". In "mpi, mpi_io" the first piece
  // has 3 characters, and the search goes on 2 past its end, behind the separator.
  const std::size_t length = std::strlen(item);
  for (const char* at = list; *at != '\0';) {
    const char* end = std::strstr(at, ", ");
    const std::size_t size = end != nullptr ? static_cast<std::size_t>(end - at) : std::strlen(at);
    if (size == length && std::memcmp(at, item, length) == 0) return true;
    if (end == nullptr) break;
    at = end + 2;
  }
  return false;
}

// Two fields hold the same text, or neither snapshot has the field.
bool sameText(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

// Whether the value of a control variable is left out: read unstable on
// either side, or one a launcher gives each process or job by design.
bool valueLeftOut(const Comparison& comparison, const char* name) {
  return isUnstable(*comparison.older, name) || isUnstable(*comparison.newer, name) ||
         isPerProcessVariable(name) || isPerJobVariable(name);
}

// Whether both sides read the variables a launcher gives each process:
// a job's group does not.
bool readsPerProcess(const Comparison& comparison) {
  return !comparison.older->jobGroup && !comparison.newer->jobGroup;
}

// Whether one field counts as changed between two objects. A field that a whole document lacks is
// no difference, but a text that only one of the two objects has is one.
bool differs(const Comparison& comparison, SnapshotKind kind, const SnapshotObject& older,
             const SnapshotObject& newer, int field) {
  if (comparison.missing[0][kind][field] || comparison.missing[1][kind][field]) return false;
  // Neither side is marked as lacking the field, so if the older document has none, the newer has
  // none either.
  if (!comparison.older->hasField[kind][field]) return false;
  const char* a = fieldOf(*comparison.older, older, field);
  const char* b = fieldOf(*comparison.newer, newer, field);
  if (a == nullptr || b == nullptr) return a != b;
  if (kind == CONTROL_VARIABLES && field == VALUE_FIELD &&
      valueLeftOut(comparison, nameOf(*comparison.older, older))) {
    return false;
  }
  return std::strcmp(a, b) != 0;
}

// A removed object and an added one look like one renamed: the same
// datatype and categories (for a variable), and the same description or
// close names.
bool looksRenamed(const Comparison& comparison, SnapshotKind kind, const SnapshotObject& removed,
                  const SnapshotObject& added) {
  const Snapshot& older = *comparison.older;
  const Snapshot& newer = *comparison.newer;
  // Negative for a kind without a datatype, which skips the test.
  const int datatype = datatypeField(kind);
  if (datatype >= 0 &&
      !sameText(fieldOf(older, removed, datatype), fieldOf(newer, added, datatype))) {
    return false;
  }
  if (kind == CONTROL_VARIABLES && !sameText(fieldOf(older, removed, CATEGORIES_FIELD),
                                             fieldOf(newer, added, CATEGORIES_FIELD))) {
    return false;
  }
  const char* description = fieldOf(older, removed, descriptionField(kind));
  // Empty descriptions are no evidence, or any two undescribed objects would pair up. Those are
  // left to the comparison of names.
  if (description != nullptr && description[0] != '\0' &&
      sameText(description, fieldOf(newer, added, descriptionField(kind)))) {
    return true;
  }
  // The removed name is looked up among a single candidate, the added one; a count above 0 means
  // that it was close enough to suggest.
  Suggestions close;
  startSuggestions(&close, nameOf(older, removed));
  considerName(&close, nameOf(newer, added));
  return close.count > 0;
}

// Counts and stores one difference. `older` is null for an added object and `newer` for a removed
// one; a changed or renamed one has both. False means that the push failed, and the callers pass
// it up to end the comparison.
bool add(Comparison* comparison, Change change, SnapshotKind kind, const SnapshotObject* older,
         const SnapshotObject* newer) {
  ++comparison->counts[kind][static_cast<int>(change)];
  return comparison->differences.push(Difference{change, kind, older, newer});
}

// Which fields one side's document lacks while the other's has them.
void markMissing(Comparison* comparison, SnapshotKind kind) {
  const Snapshot& older = *comparison->older;
  const Snapshot& newer = *comparison->newer;
  for (int f = 0; fieldName(kind, f) != nullptr; ++f) {
    // A kind that is listed but empty has no object to show its fields, so it counts as having
    // them all. Otherwise an empty list would be reported as a document without those fields.
    const bool inOlder =
        older.hasField[kind][f] || (older.listed[kind] && older.objects[kind].empty());
    const bool inNewer =
        newer.hasField[kind][f] || (newer.listed[kind] && newer.objects[kind].empty());
    // A job's group holds no field but the value and the scope: one that
    // neither side holds is no side's lack.
    comparison->missing[0][kind][f] =
        !inOlder && (inNewer || (newer.listed[kind] && !newer.jobGroup));
    comparison->missing[1][kind][f] =
        !inNewer && (inOlder || (older.listed[kind] && !older.jobGroup));
  }
}

// An object on both sides: counted, and a difference when a field differs.
bool compareCommon(Comparison* comparison, SnapshotKind kind, const SnapshotObject& older,
                   const SnapshotObject& newer) {
  const Snapshot& a = *comparison->older;
  const Snapshot& b = *comparison->newer;
  ++comparison->selected;
  ++comparison->common[kind];
  const char* name = nameOf(a, older);
  // Counted apart from the differences: an unstable value is not compared, yet the object's other
  // fields still are.
  if (kind == CONTROL_VARIABLES && a.hasField[kind][VALUE_FIELD] && b.hasField[kind][VALUE_FIELD] &&
      (isUnstable(a, name) || isUnstable(b, name))) {
    ++comparison->unstable;
  }
  for (int f = 0; fieldName(kind, f) != nullptr; ++f) {
    if (differs(*comparison, kind, older, newer, f)) {
      // One difference stands for the whole object, however many fields changed; fieldDiffers
      // tells later which ones.
      return add(comparison, Change::CHANGED, kind, &older, &newer);
    }
  }
  return true;
}

// The objects of one side only, when the narrowing selects them.
bool keepOneSided(Comparison* comparison, const Snapshot& snapshot, SnapshotKind kind,
                  const SnapshotObject& object, const Narrowing& narrowing,
                  Array<const SnapshotObject*>* side) {
  // True means that the walk goes on, whether or not the object was taken; false is left to a
  // failed push.
  if (!selectedBy(snapshot, kind, object, narrowing)) return true;
  // A job's group does not read these variables, so one found only on the other side was neither
  // removed nor added.
  if (kind == CONTROL_VARIABLES && !readsPerProcess(*comparison) &&
      isPerProcessVariable(nameOf(snapshot, object))) {
    return true;
  }
  ++comparison->selected;
  return side->push(&object);
}

// Each removed object is paired with the first added one that looks like
// it; the rest are removed and added.
bool pairRenames(Comparison* comparison, SnapshotKind kind,
                 const Array<const SnapshotObject*>& removed,
                 const Array<const SnapshotObject*>& added) {
  // Marks the added objects that already have a partner, so that each serves one rename at most.
  // If two removed objects both look like the same added one, the first takes it and the second is
  // reported as removed.
  Array<bool> taken;
  if (!taken.resize(added.size())) return false;
  for (const SnapshotObject* gone : removed) {
    const SnapshotObject* partner = nullptr;
    for (std::size_t k = 0; k < added.size() && partner == nullptr; ++k) {
      if (!taken[k] && looksRenamed(*comparison, kind, *gone, *added[k])) {
        taken[k] = true;
        partner = added[k];
      }
    }
    const Change change = partner != nullptr ? Change::RENAMED : Change::REMOVED;
    if (!add(comparison, change, kind, gone, partner)) return false;
  }
  for (std::size_t k = 0; k < added.size(); ++k) {
    if (!taken[k] && !add(comparison, Change::ADDED, kind, nullptr, added[k])) return false;
  }
  return true;
}

// Both sides' objects, sorted by name, walked together.
bool compareKind(Comparison* comparison, SnapshotKind kind, const Narrowing& narrowing) {
  const Snapshot& older = *comparison->older;
  const Snapshot& newer = *comparison->newer;
  markMissing(comparison, kind);
  // A kind that one document does not list gives no differences, but markMissing has already noted
  // the lack.
  if (!older.listed[kind] || !newer.listed[kind]) return true;
  Array<const SnapshotObject*> removed;
  Array<const SnapshotObject*> added;
  const Array<SnapshotObject>& a = older.objects[kind];
  const Array<SnapshotObject>& b = newer.objects[kind];
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() || j < b.size()) {
    // A side that has run out lets the other go on. With A, C against B, C, the walk finds A
    // removed, B added and C common. Both lists must be in strcmp order, or a name on both sides
    // could pass as removed and added.
    const int order = i == a.size()   ? 1
                      : j == b.size() ? -1
                                      : std::strcmp(nameOf(older, a[i]), nameOf(newer, b[j]));
    bool kept = true;
    if (order < 0) {
      kept = keepOneSided(comparison, older, kind, a[i++], narrowing, &removed);
    } else if (order > 0) {
      kept = keepOneSided(comparison, newer, kind, b[j++], narrowing, &added);
    } else {
      // Either side's match is enough: a description or category list that changed may hold the
      // wanted word or category on one side only.
      if (selectedBy(older, kind, a[i], narrowing) || selectedBy(newer, kind, b[j], narrowing)) {
        kept = compareCommon(comparison, kind, a[i], b[j]);
      }
      ++i;
      ++j;
    }
    if (!kept) return false;
  }
  // Pairing waits for the end of the walk, because a renamed object's new name may sort far from
  // its old one.
  return pairRenames(comparison, kind, removed, added);
}

// A renamed object goes by its old name, which also decides its place in the sorted result.
const char* differenceName(const Comparison& comparison, const Difference& difference) {
  return difference.older != nullptr ? nameOf(*comparison.older, *difference.older)
                                     : nameOf(*comparison.newer, *difference.newer);
}

}  // namespace

// Cuts a version line down to the words before its first digit, so that releases of one library
// compare equal. A null line gives an empty family.
void libraryFamily(const char* versionLine, char* family, std::size_t size) {
  if (size == 0) return;
  family[0] = '\0';
  if (versionLine == nullptr) return;
  std::size_t length = 0;
  while (versionLine[length] != '\0' && versionLine[length] != '\n' &&
         !(versionLine[length] >= '0' && versionLine[length] <= '9')) {
    ++length;
  }
  // "MPICH Version:\t4.0.2", "Open MPI v4.1.4": the words before the number.
  auto trim = [&]() {
    while (length > 0 && std::strchr(" \t:,v", versionLine[length - 1]) != nullptr) --length;
  };
  // "MPICH Version:\t4.0.2" is now "MPICH Version", and the step below leaves "MPICH". "Open MPI
  // v4.1.4" is already "Open MPI", its "v" trimmed with the blank.
  trim();
  constexpr char VERSION[] = "Version";
  constexpr std::size_t VERSION_LENGTH = sizeof VERSION - 1;
  if (length >= VERSION_LENGTH &&
      std::memcmp(versionLine + length - VERSION_LENGTH, VERSION, VERSION_LENGTH) == 0) {
    length -= VERSION_LENGTH;
    trim();
  }
  // A longer family is cut to leave room for the closing NUL.
  if (length >= size) length = size - 1;
  std::memcpy(family, versionLine, length);
  family[length] = '\0';
}

// Counts and differences are added to and not reset here, so `comparison` has to come in empty.
// False means that storing the result failed, not that the snapshots differ.
bool compareSnapshots(const Snapshot& older, const Snapshot& newer, const Narrowing& narrowing,
                      Comparison* comparison) {
  comparison->older = &older;
  comparison->newer = &newer;
  // Only the first narrowing that is set is kept here, though selectedBy applies all of them; null
  // when none is set.
  comparison->narrowedBy = narrowing.name != nullptr       ? narrowing.name
                           : narrowing.category != nullptr ? narrowing.category
                                                           : narrowing.word;
  libraryFamily(older.text(older.library), comparison->olderFamily, sizeof comparison->olderFamily);
  libraryFamily(newer.text(newer.library), comparison->newerFamily, sizeof comparison->newerFamily);
  comparison->comparable = std::strcmp(comparison->olderFamily, comparison->newerFamily) == 0;
  // Different families are a result, not a failure: no object is compared, and differenceCount
  // answers 1.
  if (!comparison->comparable) return true;
  for (int k = 0; k < KIND_COUNT; ++k) {
    if (!compareKind(comparison, static_cast<SnapshotKind>(k), narrowing)) return false;
  }
  // Sorted by kind, then change, then name, so the order of the enumerators in SnapshotKind and
  // Change decides the order of the differences.
  std::sort(comparison->differences.begin(), comparison->differences.end(),
            [&](const Difference& x, const Difference& y) {
              if (x.kind != y.kind) return x.kind < y.kind;
              if (x.change != y.change) return x.change < y.change;
              return std::strcmp(differenceName(*comparison, x), differenceName(*comparison, y)) <
                     0;
            });
  return true;
}

// Every narrowing that is set must match, and with none set every object is selected. A control
// variable also matches by its alias.
bool selectedBy(const Snapshot& snapshot, SnapshotKind kind, const SnapshotObject& object,
                const Narrowing& narrowing) {
  const char* name = nameOf(snapshot, object);
  if (narrowing.name != nullptr) {
    const char* alias =
        kind == CONTROL_VARIABLES ? fieldOf(snapshot, object, ALIAS_FIELD) : nullptr;
    if (std::strcmp(name, narrowing.name) != 0 &&
        (alias == nullptr || std::strcmp(alias, narrowing.name) != 0)) {
      return false;
    }
  }
  // A category is selected by its own name and a control variable by the categories it lists; any
  // other kind has no categories and is left out.
  if (narrowing.category != nullptr) {
    if (kind == CATEGORIES) {
      if (std::strcmp(name, narrowing.category) != 0) return false;
    } else if (kind != CONTROL_VARIABLES ||
               !listHolds(fieldOf(snapshot, object, CATEGORIES_FIELD), narrowing.category)) {
      return false;
    }
  }
  // The word may stand in the name or in the description, which can be absent.
  if (narrowing.word != nullptr) {
    const char* description = fieldOf(snapshot, object, descriptionField(kind));
    if (!holdsWord(name, narrowing.word) &&
        (description == nullptr || !holdsWord(description, narrowing.word))) {
      return false;
    }
  }
  return true;
}

bool fieldDiffers(const Comparison& comparison, const Difference& difference, int field) {
  // A removed or added object has no counterpart to compare with. A renamed pair has both sides
  // and is judged like a changed one.
  if (difference.older == nullptr || difference.newer == nullptr) return false;
  return differs(comparison, difference.kind, *difference.older, *difference.newer, field);
}

int differenceCount(const Comparison& comparison) {
  // Snapshots of different families count as one difference, so that 0 is left to those that were
  // compared and matched.
  if (!comparison.comparable) return 1;
  return static_cast<int>(comparison.differences.size());
}
