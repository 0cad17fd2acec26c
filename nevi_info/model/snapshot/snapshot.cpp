/*
 * Reads the snapshot of one process and answers lookups by name. readSnapshot parses the document
 * through SnapshotHandler, lets the handler finish, then sorts objects, unstable names and
 * settings. The find functions are binary searches that rely on this sorting, so a snapshot must
 * be sorted before it is searched, and anything added later would break them.
 */
#include "nevi_info/model/snapshot/snapshot.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fields.h"
#include "rapidjson_setup.h"
#include "walk.h"

namespace {

bool nameBefore(const Snapshot& snapshot, std::uint32_t a, std::uint32_t b) {
  return std::strcmp(snapshot.texts.at(a), snapshot.texts.at(b)) < 0;
}

// Sorts the objects by name; false with the place of a name listed twice.
bool sortObjects(Snapshot* snapshot, const char* data, std::size_t size, SnapshotError* error) {
  for (int k = 0; k < KIND_COUNT; ++k) {
    Array<SnapshotObject>& objects = snapshot->objects[k];
    // Of one name listed twice, the one met first sorts first: std::sort
    // needs no memory, where std::stable_sort would ask the C++ runtime.
    std::sort(
        objects.begin(), objects.end(), [&](const SnapshotObject& a, const SnapshotObject& b) {
          const int order = std::strcmp(snapshot->texts.at(a.name), snapshot->texts.at(b.name));
          return order != 0 ? order < 0 : a.offset < b.offset;
        });
    // Equal names now stand side by side, so comparing neighbours finds a repeat. With b at offset
    // 10, a at 20 and b at 40, the order is a, b, b, and the error points to offset 40.
    for (std::size_t i = 1; i < objects.size(); ++i) {
      if (std::strcmp(snapshot->texts.at(objects[i - 1].name),
                      snapshot->texts.at(objects[i].name)) != 0) {
        continue;
      }
      const SnapshotObject& later = objects[i];
      placeOf(data, size, later.offset, error);
      std::snprintf(error->message, sizeof error->message,
                    "expected each %s once, found %.200s again", KINDS[k].singular,
                    snapshot->texts.at(later.name));
      return false;
    }
  }
  // Uses the same strcmp order as isUnstable. A name listed twice is no error here, unlike one
  // among the objects.
  std::sort(snapshot->unstable.begin(), snapshot->unstable.end(),
            [&](std::uint32_t a, std::uint32_t b) { return nameBefore(*snapshot, a, b); });
  std::sort(snapshot->settings.begin(), snapshot->settings.end(),
            [&](const SnapshotSetting& a, const SnapshotSetting& b) {
              const int order = std::strcmp(snapshot->texts.at(a.name), snapshot->texts.at(b.name));
              // Equal names fall back to their text positions, which gives them a definite order
              // without a stable sort.
              return order != 0 ? order < 0 : a.name < b.name;
            });
  return true;
}

}  // namespace

bool readSnapshot(const char* data, std::size_t size, Snapshot* snapshot, SnapshotError* error) {
  std::uint32_t none = 0;
  // Added before parsing starts, so it precedes every text that the document brings.
  if (!snapshot->texts.add("(none)", &none)) {
    std::snprintf(error->message, sizeof error->message, "expected a snapshot that fits in memory");
    return false;
  }
  rapidjson::MemoryStream stream(data, size);
  SnapshotHandler handler(snapshot, &stream);
  rapidjson::CrtAllocator allocator;
  rapidjson::Reader reader(&allocator);
  // Numbers are kept as written: a value compares as the text the library gave.
  constexpr unsigned FLAGS = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
  const rapidjson::ParseResult result = reader.Parse<FLAGS>(stream, handler);
  // Asked before the parser's result: a handler that refuses an event also stops the parse with an
  // error, whose general wording would hide the handler's message.
  if (handler.failed()) {
    placeOf(data, size, handler.offset(), error);
    std::snprintf(error->message, sizeof error->message, "%s", handler.message());
    return false;
  }
  if (result.IsError()) {
    placeOf(data, size, result.Offset(), error);
    std::snprintf(error->message, sizeof error->message, "%s", expectedText(result.Code()));
    return false;
  }
  // What is missing from the whole document shows only after the last byte, so the place given is
  // its end.
  if (!handler.finish()) {
    placeOf(data, size, size, error);
    std::snprintf(error->message, sizeof error->message, "%s", handler.message());
    return false;
  }
  return sortObjects(snapshot, data, size, error);
}

// lower_bound gives the first object whose name is not before the wanted one, which may be a
// different name or the end. Both are tested, the end first because it must not be read. The
// result points into the snapshot's array, so it lasts no longer than that array stays unchanged.
const SnapshotObject* findObject(const Snapshot& snapshot, SnapshotKind kind, const char* name) {
  const Array<SnapshotObject>& objects = snapshot.objects[kind];
  const SnapshotObject* found = std::lower_bound(
      objects.begin(), objects.end(), name, [&](const SnapshotObject& object, const char* wanted) {
        return std::strcmp(snapshot.texts.at(object.name), wanted) < 0;
      });
  if (found == objects.end() || std::strcmp(snapshot.texts.at(found->name), name) != 0) {
    return nullptr;
  }
  return found;
}

// The array holds text positions, not names, so the comparison looks up each text. An empty array
// gives false.
bool isUnstable(const Snapshot& snapshot, const char* name) {
  const std::uint32_t* found =
      std::lower_bound(snapshot.unstable.begin(), snapshot.unstable.end(), name,
                       [&](std::uint32_t position, const char* wanted) {
                         return std::strcmp(snapshot.texts.at(position), wanted) < 0;
                       });
  return found != snapshot.unstable.end() && std::strcmp(snapshot.texts.at(*found), name) == 0;
}

// Where a setting is listed more than once, this returns the first in sorted order, the one with
// the lowest text position.
const SnapshotSetting* findSetting(const Snapshot& snapshot, const char* name) {
  const SnapshotSetting* found =
      std::lower_bound(snapshot.settings.begin(), snapshot.settings.end(), name,
                       [&](const SnapshotSetting& setting, const char* wanted) {
                         return std::strcmp(snapshot.texts.at(setting.name), wanted) < 0;
                       });
  if (found == snapshot.settings.end() || std::strcmp(snapshot.texts.at(found->name), name) != 0) {
    return nullptr;
  }
  return found;
}
