#pragma once

// A job snapshot read back (-ranks -snapshot, or a recorder's): one
// snapshot for each group of processes that read alike, naming the group's
// hosts as its host and holding the values and settings its processes
// read, so that it compares with another job's groups or with a snapshot
// of one process as any two snapshots compare.

#include <cstddef>
#include <cstdint>

#include "nevi_info/base/memory/array.h"
#include "nevi_info/model/snapshot/snapshot.h"

/// Snapshots owned one by one, each with a label that says which part of
/// its document it is ("ranks 0-3"; empty for a snapshot of one process).
class SnapshotList {
 public:
  SnapshotList() = default;
  ~SnapshotList();
  SnapshotList(const SnapshotList&) = delete;
  SnapshotList& operator=(const SnapshotList&) = delete;
  SnapshotList(SnapshotList&&) = delete;
  SnapshotList& operator=(SnapshotList&&) = delete;

  /// A new empty snapshot at the end, without a label; null when memory
  /// ran out.
  Snapshot* add();
  /// Labels snapshot `i`; false when memory ran out.
  bool setLabel(std::size_t i, const char* label, std::size_t length);
  std::size_t size() const { return items_.size(); }
  Snapshot& operator[](std::size_t i) { return *items_[i].snapshot; }
  const char* label(std::size_t i) const { return labels_.at(items_[i].label); }
  /// Hands snapshot `i` over to the caller, who frees it with
  /// freeSnapshot; its place stays, empty.
  Snapshot* release(std::size_t i);

 private:
  struct Item {
    Snapshot* snapshot;
    std::uint32_t label;
  };
  Array<Item> items_;
  TextStore labels_;
};

/// A snapshot made with malloc, as SnapshotList and the collections of many
/// make them, and its end.
Snapshot* newSnapshot();
void freeSnapshot(Snapshot* snapshot);

/// Whether the document `data` names itself a job snapshot (its operation
/// "job_snapshot"); a document that is no JSON is none.
bool isJobSnapshot(const char* data, std::size_t size);

/// Reads the job snapshot `data` into `list`, one snapshot for each group,
/// in the document's order. False with `error` set at the place where it
/// is no job snapshot: not JSON, a member of the wrong type, a group
/// without its ranks or variables, a name beyond reason, or memory that
/// ran out.
bool readJobSnapshot(const char* data, std::size_t size, SnapshotList* list, SnapshotError* error);

/// Reads any snapshot document, of one process or of a job, into `list`.
bool readSnapshots(const char* data, std::size_t size, SnapshotList* list, SnapshotError* error);
