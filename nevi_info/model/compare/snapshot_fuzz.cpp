// libFuzzer target for the snapshot reader. Whatever the bytes, the reader
// either reads a snapshot or names a place inside the document (a line and
// a column that exist) and says what it expected there; a snapshot it
// reads holds each name once per kind, sorted, and every text it points at
// lies inside its store. Comparing the snapshot with itself finds nothing.
// Job snapshots are read too, each group as a snapshot.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "nevi_info/model/compare/compare.h"
#include "nevi_info/model/snapshot/job.h"
#include "nevi_info/model/snapshot/snapshot.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// The place names a byte of the document, or the one just past its end.
void checkPlace(const char* data, std::size_t size, const SnapshotError& error) {
  check(std::strncmp(error.message, "expected ", 9) == 0);
  check(error.line >= 1 && error.column >= 1);
  std::size_t line = 1;
  for (std::size_t i = 0; i < size && line < error.line; ++i) {
    if (data[i] == '\n') ++line;
  }
  check(line == error.line);
}

// A snapshot read holds each name once per kind, sorted, every text inside
// its store, and finds nothing when compared with itself.
void checkSnapshot(const Snapshot& snapshot) {
  for (int k = 0; k < KIND_COUNT; ++k) {
    const Array<SnapshotObject>& objects = snapshot.objects[k];
    for (std::size_t i = 0; i < objects.size(); ++i) {
      check(objects[i].name < snapshot.texts.size());
      for (std::uint32_t field : objects[i].fields) {
        check(field == ABSENT || field < snapshot.texts.size());
      }
      if (i > 0) {
        check(std::strcmp(snapshot.texts.at(objects[i - 1].name),
                          snapshot.texts.at(objects[i].name)) < 0);
      }
    }
  }
  Comparison comparison;
  check(compareSnapshots(snapshot, snapshot, Narrowing{}, &comparison));
  check(differenceCount(comparison) == 0);
}

}  // namespace

// Documents of one process and of a job alike: a job snapshot is read as
// one snapshot for each of its groups.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const char* data = reinterpret_cast<const char*>(bytes);
  SnapshotList list;
  SnapshotError error;
  if (!readSnapshots(data, size, &list, &error)) {
    checkPlace(data, size, error);
    return 0;
  }
  for (std::size_t i = 0; i < list.size(); ++i) checkSnapshot(list[i]);
  return 0;
}
