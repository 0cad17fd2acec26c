/*
 * Writes a snapshot comparison as one JSON document. pair, many and unreadable put nothing on the
 * output: the first two keep pointers to the findings, the third turns the failure into text, and
 * finish then writes the whole document. What pair and many are given must therefore still exist
 * when finish runs. finish hands a pair to writePair and a collection to writeMany, whose
 * difference entries have the same keys, with null or an empty array where one of them has nothing
 * to say.
 */
#include <cstring>

#include "nevi_info/base/json/json.h"
#include "nevi_info/output/comparison/comparison.h"
#include "nevi_info/output/printers/document_head.h"

namespace {

// Indexed by Change's numeric value and by the columns of Comparison::counts, so the order must
// follow that enum.
const char* const CHANGE_NAMES[CHANGE_COUNT] = {"added", "removed", "renamed", "changed"};
const char* const SIDES[2] = {"OLD", "NEW"};

// Two absent texts count as the same, an absent and an empty one do not; strcmp runs only when
// both exist.
bool sameText(const char* a, const char* b) {
  return (a == nullptr && b == nullptr) || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
}

// One snapshot: its file, library, host and time (`host` and `time`
// override the snapshot's own: a group's files share only what is compared).
void writeSide(JsonWriter& json, const Snapshot& snapshot, const char* file, long long group,
               const char* host = nullptr, const char* time = nullptr) {
  json.beginObject();
  json.key("file");
  json.string(file);
  json.key("library");
  json.string(snapshot.text(snapshot.library));
  json.key("mpi_version");
  json.string(snapshot.text(snapshot.mpiVersion));
  json.key("host");
  json.string(host != nullptr ? host : snapshot.text(snapshot.host));
  json.key("time");
  // A null `time` means no override, so the snapshot's own is written; an empty one is written as
  // null, not replaced by the snapshot's.
  json.string(time != nullptr ? (time[0] != '\0' ? time : nullptr) : snapshot.text(snapshot.time));
  json.key("group");
  json.integer(group);
  json.endObject();
}

void writeNotCompared(JsonWriter& json, const Comparison& comparison) {
  json.key("not_compared");
  json.beginArray();
  for (int side = 0; side < 2; ++side) {
    const Snapshot& snapshot = side == 0 ? *comparison.older : *comparison.newer;
    const Snapshot& other = side == 0 ? *comparison.newer : *comparison.older;
    for (int k = 0; k < KIND_COUNT; ++k) {
      const auto kind = static_cast<SnapshotKind>(k);
      // f = -1 stands for the kind as a whole, and the test for it comes first so that fieldName
      // is not asked about it. A kind that this side does not list but the other does gives one
      // entry with a null field; its single fields then give none, as they need snapshot.listed.
      for (int f = -1; f < 0 || fieldName(kind, f) != nullptr; ++f) {
        const bool missing = f < 0 ? !snapshot.listed[k] && other.listed[k]
                                   : snapshot.listed[k] && comparison.missing[side][k][f];
        if (!missing) continue;
        json.beginObject();
        json.key("kind");
        json.string(kindName(kind));
        json.key("field");
        json.string(f < 0 ? nullptr : fieldName(kind, f));
        json.key("missing_in");
        json.string(SIDES[side]);
        json.endObject();
      }
    }
  }
  json.endArray();
}

// An added object has no older side and a removed one no newer side, so each use of a side tests
// its pointer or relies on the change first.
void writeDifference(JsonWriter& json, const Comparison& comparison, const Difference& difference) {
  const Snapshot& older = *comparison.older;
  const Snapshot& newer = *comparison.newer;
  json.lineBreak();
  json.beginObject();
  json.key("kind");
  json.string(kindName(difference.kind));
  json.key("change");
  json.string(CHANGE_NAMES[static_cast<int>(difference.change)]);
  json.key("name");
  json.string(difference.older != nullptr ? older.texts.at(difference.older->name)
                                          : newer.texts.at(difference.newer->name));
  json.key("new_name");
  json.string(difference.change == Change::RENAMED ? newer.texts.at(difference.newer->name)
                                                   : nullptr);
  // writeSpread is what fills "field" and "values"; here they are written empty so that both sorts
  // of entry have the same keys.
  json.key("field");
  json.null();
  json.key("fields");
  json.beginArray();
  for (int f = 0; fieldName(difference.kind, f) != nullptr; ++f) {
    const Snapshot& side = difference.older != nullptr ? older : newer;
    // A changed or renamed object lists only the fields that differ. An added or removed one has
    // nothing to differ from, so it lists every field its own snapshot has, with null for the
    // other side.
    const bool shown = difference.change == Change::CHANGED || difference.change == Change::RENAMED
                           ? fieldDiffers(comparison, difference, f)
                           : side.hasField[difference.kind][f];
    if (!shown) continue;
    json.beginObject();
    json.key("field");
    json.string(fieldName(difference.kind, f));
    json.key("old");
    json.string(difference.older != nullptr ? older.text(difference.older->fields[f]) : nullptr);
    json.key("new");
    json.string(difference.newer != nullptr ? newer.text(difference.newer->fields[f]) : nullptr);
    json.endObject();
  }
  json.endArray();
  json.key("values");
  json.beginArray();
  json.endArray();
  json.endObject();
}

// Writes each distinct text once, with every file that holds it. For groups holding a, b, a the
// first pass writes a with the files of groups 0 and 2, the second writes b, and the third is
// skipped as `earlier`. Groups outside the spread's family are left out throughout.
void writeSpread(JsonWriter& json, const Collection& collection, const Spread& spread) {
  json.lineBreak();
  json.beginObject();
  json.key("kind");
  json.string(kindName(spread.kind));
  json.key("change");
  json.string("differs");
  json.key("name");
  json.string(spread.name);
  json.key("new_name");
  json.null();
  json.key("fields");
  json.beginArray();
  json.endArray();
  json.key("field");
  // A negative field means that the object itself is declared by some snapshots only, which a null
  // field name tells.
  json.string(spread.field >= 0 ? fieldName(spread.kind, spread.field) : nullptr);
  json.key("values");
  json.beginArray();
  const std::size_t groups = collection.groups.size();
  for (std::size_t g = 0; g < groups; ++g) {
    if (!inFamilyOf(collection, g, spread)) continue;
    const char* text = spreadText(*collection.groups[g], spread);
    bool earlier = false;
    for (std::size_t h = 0; h < g && !earlier; ++h) {
      earlier = inFamilyOf(collection, h, spread) &&
                sameText(spreadText(*collection.groups[h], spread), text);
    }
    if (earlier) continue;
    json.beginObject();
    json.key("value");
    json.string(text);
    json.key("files");
    json.beginArray();
    for (const SnapshotFile& file : collection.files) {
      if (inFamilyOf(collection, file.group, spread) &&
          sameText(spreadText(*collection.groups[file.group], spread), text)) {
        json.string(collection.texts.at(file.path));
      }
    }
    json.endArray();
    json.endObject();
  }
  json.endArray();
  json.endObject();
}

void writeCounts(JsonWriter& json, const int* counts, long long differences, long long unstable) {
  json.key("counts");
  json.beginObject();
  for (int c = 0; c < CHANGE_COUNT; ++c) {
    json.key(CHANGE_NAMES[c], std::strlen(CHANGE_NAMES[c]));
    json.integer(counts[c]);
  }
  json.key("differences");
  json.integer(differences);
  json.key("unstable");
  json.integer(unstable);
  json.endObject();
}

void writePair(JsonWriter& json, const Comparison& comparison, const char* const* names) {
  json.beginObject();
  json.key("snapshots");
  json.beginArray();
  writeSide(json, *comparison.older, names[0], 0);
  // The group number says who agrees: both sides get 0 when there is no difference, otherwise NEW
  // gets 1.
  writeSide(json, *comparison.newer, names[1], differenceCount(comparison) == 0 ? 0 : 1);
  json.endArray();
  json.key("comparable");
  json.boolean(comparison.comparable);
  writeNotCompared(json, comparison);
  json.key("differences");
  json.beginArray();
  for (const Difference& difference : comparison.differences) {
    writeDifference(json, comparison, difference);
  }
  json.endArray();
  int counts[CHANGE_COUNT] = {};
  for (int k = 0; k < KIND_COUNT; ++k) {
    for (int c = 0; c < CHANGE_COUNT; ++c) counts[c] += comparison.counts[k][c];
  }
  writeCounts(json, counts, differenceCount(comparison), comparison.unstable);
  json.endObject();
}

// Snapshots of several families of libraries: each family with its files,
// compared within the family only.
void writeFamilies(JsonWriter& json, const Collection& collection) {
  json.key("libraries");
  json.beginArray();
  for (std::uint32_t f = 0; f < collection.families.size(); ++f) {
    json.beginObject();
    json.key("family");
    json.string(collection.familyNames.at(collection.families[f]));
    json.key("files");
    json.beginArray();
    for (const SnapshotFile& file : collection.files) {
      if (collection.familyOf[file.group] == f) json.string(collection.texts.at(file.path));
    }
    json.endArray();
    json.endObject();
  }
  json.endArray();
}

void writeMany(JsonWriter& json, const Collection& collection, const Array<Spread>& spreads) {
  json.beginObject();
  json.key("snapshots");
  json.beginArray();
  for (const SnapshotFile& file : collection.files) {
    // The group's snapshot supplies library and MPI version, while host and time are the file's
    // own. file.group counts from 0.
    writeSide(json, *collection.groups[file.group], collection.texts.at(file.path), file.group,
              collection.texts.at(file.host), collection.texts.at(file.time));
  }
  json.endArray();
  json.key("comparable");
  json.boolean(collection.families.size() <= 1);
  json.key("not_compared");
  json.beginArray();
  json.endArray();
  // Left out for a single family, so "libraries" appears only when "comparable" is false.
  if (collection.families.size() > 1) writeFamilies(json, collection);
  json.key("differences");
  json.beginArray();
  for (const Spread& spread : spreads) writeSpread(json, collection, spread);
  json.endArray();
  // A spread is not sorted into added, removed, renamed or changed, so these counts stay 0 and
  // "differences" carries the number of spreads.
  const int counts[CHANGE_COUNT] = {};
  writeCounts(json, counts, static_cast<long long>(spreads.size()), 0);
  json.endObject();
}

// A file that is no snapshot, as the document's error; null when none was.
void writeFileError(JsonWriter& json, const char* message) {
  if (message == nullptr) {
    json.null();
    return;
  }
  json.beginObject();
  json.key("message");
  json.string(message);
  json.key("call");
  json.null();
  json.key("code");
  json.integer(-1);
  json.key("suggestions");
  json.beginArray();
  json.endArray();
  json.endObject();
}

}  // namespace

void JsonComparisonPrinter::pair(const Comparison& comparison, const char* olderName,
                                 const char* newerName) {
  pair_ = &comparison;
  names_[0] = olderName;
  names_[1] = newerName;
}

void JsonComparisonPrinter::many(const Collection& collection, const Array<Spread>& spreads) {
  collection_ = &collection;
  spreads_ = &spreads;
}

void JsonComparisonPrinter::unreadable(const Failure& failure) {
  // Set before the text is written, so that finish reports an error even when the stream cannot be
  // opened.
  unreadable_ = true;
  // The last byte stays the terminator whatever the length.
  std::FILE* stream = fmemopen(message_, sizeof message_ - 1, "w");
  if (stream == nullptr) return;
  writeFailure(stream, failure);
  std::fclose(stream);
}

int JsonComparisonPrinter::finish(int status) {
  JsonWriter json(out_);
  json.beginObject();
  // The head names one library: the newer one of a pair, else the first group's, and null when
  // there is neither.
  const Snapshot* newest = pair_ != nullptr ? pair_->newer
                           : collection_ != nullptr && !collection_->groups.empty()
                               ? collection_->groups[0]
                               : nullptr;
  writeDocumentHead(json, {newest != nullptr ? newest->text(newest->library) : nullptr,
                           newest != nullptr ? newest->text(newest->mpiVersion) : nullptr,
                           "compare", nullptr, "hidden"});
  // What every document has: a comparison lists none of the library's own.
  static const char* const EMPTY[] = {"variables", "categories", "settings"};
  for (const char* empty : EMPTY) {
    json.key(empty, std::strlen(empty));
    json.beginArray();
    json.endArray();
  }
  json.key("summary");
  json.null();
  json.lineBreak();
  json.key("comparison");
  // A pair wins if both were handed over. With neither, as after an unreadable file alone, the
  // comparison is null and "error" carries the message.
  if (pair_ != nullptr) {
    writePair(json, *pair_, names_);
  } else if (collection_ != nullptr) {
    writeMany(json, *collection_, *spreads_);
  } else {
    json.null();
  }
  json.lineBreak();
  json.key("error");
  writeFileError(json, unreadable_ ? message_ : nullptr);
  json.endObject();
  json.flush();
  return status;
}
