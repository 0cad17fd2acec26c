/*
 * Tells a job snapshot from a plain one, sends the document to the matching reader and keeps the
 * resulting snapshots in a list that owns them. The choice comes from a short first parse that
 * stops at the top-level operation, after which the chosen reader gets the document from its
 * start. Sorting a job's group by name also finds control variables given twice.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "job_groups.h"
#include "nevi_info/model/snapshot/job.h"
#include "rapidjson_setup.h"

namespace {

constexpr int MAX_DEPTH = 32;

// Reads no further than the document's operation.
class OperationPeek {
 public:
  bool Null() { return scalar(nullptr, 0); }
  bool Bool(bool /*value*/) { return scalar(nullptr, 0); }
  // Numbers come to RawNumber instead, because isJobSnapshot parses with
  // kParseNumbersAsStringsFlag.
  static bool Int(int /*number*/) { return false; }
  static bool Uint(unsigned /*number*/) { return false; }
  static bool Int64(std::int64_t /*number*/) { return false; }
  static bool Uint64(std::uint64_t /*number*/) { return false; }
  static bool Double(double /*number*/) { return false; }
  bool RawNumber(const char* /*text*/, rapidjson::SizeType /*length*/, bool /*copy*/) {
    return scalar(nullptr, 0);
  }
  bool String(const char* text, rapidjson::SizeType length, bool /*copy*/) {
    return scalar(text, length);
  }
  bool Key(const char* key, rapidjson::SizeType length, bool /*copy*/) {
    static const char OPERATION[] = "operation";
    // Set anew at each key, so the same name deeper in the document does not count.
    operation_ =
        depth_ == 1 && length == sizeof OPERATION - 1 && std::memcmp(key, OPERATION, length) == 0;
    return true;
  }
  bool StartObject() { return ++depth_ <= MAX_DEPTH; }
  bool EndObject(rapidjson::SizeType /*members*/) { return --depth_ >= 0; }
  // The depth must exceed 1 after the increment, so an array as the whole document stops the parse
  // at once.
  bool StartArray() { return ++depth_ <= MAX_DEPTH && depth_ > 1; }
  bool EndArray(rapidjson::SizeType /*elements*/) { return --depth_ >= 0; }
  bool job() const { return job_; }

 private:
  bool scalar(const char* text, std::size_t length) {
    if (depth_ == 0) return false;
    if (!operation_ || depth_ != 1) return true;
    static const char JOB[] = "job_snapshot";
    // A null, boolean or number arrives with a null `text` and so is no job. Returning false
    // afterwards stops the parser, since the answer is known.
    job_ = text != nullptr && length == sizeof JOB - 1 && std::memcmp(text, JOB, length) == 0;
    return false;
  }
  int depth_ = 0;
  bool operation_ = false;
  bool job_ = false;
};

bool textBefore(const Snapshot& snapshot, std::uint32_t a, std::uint32_t b) {
  return std::strcmp(snapshot.texts.at(a), snapshot.texts.at(b)) < 0;
}

}  // namespace

bool sortJobGroup(Snapshot* group, const char* data, std::size_t size, SnapshotError* error) {
  Array<SnapshotObject>& objects = group->objects[CONTROL_VARIABLES];
  std::sort(objects.begin(), objects.end(), [&](const SnapshotObject& a, const SnapshotObject& b) {
    const int order = std::strcmp(group->texts.at(a.name), group->texts.at(b.name));
    // Equal names are ordered by offset, so the check below reports the later one. Names b at 10,
    // a at 40 and b at 70 sort to a, b, b, and the error is placed at 70.
    return order != 0 ? order < 0 : a.offset < b.offset;
  });
  for (std::size_t i = 1; i < objects.size(); ++i) {
    if (std::strcmp(group->texts.at(objects[i - 1].name), group->texts.at(objects[i].name)) != 0) {
      continue;
    }
    placeOf(data, size, objects[i].offset, error);
    std::snprintf(error->message, sizeof error->message,
                  "expected each control variable of a group once, found %.200s again",
                  group->texts.at(objects[i].name));
    return false;
  }
  std::sort(group->unstable.begin(), group->unstable.end(),
            [&](std::uint32_t a, std::uint32_t b) { return textBefore(*group, a, b); });
  std::sort(group->settings.begin(), group->settings.end(),
            [&](const SnapshotSetting& a, const SnapshotSetting& b) {
              return textBefore(*group, a.name, b.name);
            });
  return true;
}

// Pairs malloc with placement new, so failing to get room gives null. The result must go to
// freeSnapshot, not to delete.
Snapshot* newSnapshot() {
  void* room = std::malloc(sizeof(Snapshot));
  return room != nullptr ? ::new (room) Snapshot : nullptr;
}

void freeSnapshot(Snapshot* snapshot) {
  if (snapshot == nullptr) return;
  snapshot->~Snapshot();
  std::free(snapshot);
}

SnapshotList::~SnapshotList() {
  for (const Item& item : items_) freeSnapshot(item.snapshot);
}

Snapshot* SnapshotList::add() {
  Snapshot* snapshot = newSnapshot();
  std::uint32_t none = 0;
  // The push comes last, so on failure the list does not hold the snapshot and its destructor will
  // not free it again. freeSnapshot accepts null, which covers a failed allocation.
  if (snapshot == nullptr || !labels_.add("", &none) || !items_.push(Item{snapshot, none})) {
    freeSnapshot(snapshot);
    return nullptr;
  }
  return snapshot;
}

bool SnapshotList::setLabel(std::size_t i, const char* label, std::size_t length) {
  return labels_.add(label, length, &items_[i].label);
}

// Hands the snapshot to the caller, who must free it with freeSnapshot. The slot stays, holding
// null, so other indexes keep their meaning and the destructor skips it.
Snapshot* SnapshotList::release(std::size_t i) {
  Snapshot* snapshot = items_[i].snapshot;
  items_[i].snapshot = nullptr;
  return snapshot;
}

bool isJobSnapshot(const char* data, std::size_t size) {
  rapidjson::MemoryStream stream(data, size);
  OperationPeek peek;
  rapidjson::CrtAllocator allocator;
  rapidjson::Reader reader(&allocator);
  // Iterative parsing keeps nested values off the call stack.
  constexpr unsigned FLAGS = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
  // The peek stops the reader once it has the operation: an error either way.
  static_cast<void>(reader.Parse<FLAGS>(stream, peek));
  return peek.job();
}

bool readSnapshots(const char* data, std::size_t size, SnapshotList* list, SnapshotError* error) {
  // A document that breaks off before its operation counts as no job and goes on to readSnapshot.
  if (isJobSnapshot(data, size)) return readJobSnapshot(data, size, list, error);
  Snapshot* snapshot = list->add();
  if (snapshot == nullptr) {
    std::snprintf(error->message, sizeof error->message, "expected a snapshot that fits in memory");
    return false;
  }
  // The list already owns the snapshot, so one that fails to read stays there instead of being
  // freed here.
  return readSnapshot(data, size, snapshot, error);
}
