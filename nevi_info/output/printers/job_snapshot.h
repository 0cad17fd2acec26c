#pragma once

// A job written as one snapshot: the library, the job's processes and
// hosts, and each group of processes that read alike with its ranks,
// hosts, values and settings. A group of 1,000 processes costs what a
// group of one does, so the document grows with the distinct readings and
// not with the job. Whoever gathered the readings into one process writes
// it: -ranks -snapshot, or a recorder inside an application.

#include <cstdio>

#include "nevi_info/base/json/json.h"
#include "nevi_info/model/ranks_model/summary.h"

/// What a job snapshot says beside the readings.
struct JobSnapshotPlace {
  /// The MPI standard the library implements ("4.0"), or null when unknown.
  const char* mpiVersion = nullptr;
  /// When the job was read, in UTC ("2027-01-03T06:52:00Z"); null: now.
  const char* time = nullptr;
  /// Writes members of the caller's own into the document's top-level
  /// object, after the job's (null: none), each named with `json.key`.
  void (*more)(JsonWriter& json, void* context) = nullptr;
  void* context = nullptr;
};

/// Writes the job snapshot of `job` to `out` as one document
/// (dist/nevi_info.schema.json, operation "job_snapshot"). Groups are
/// written in the order of their lowest rank, whatever order `job` holds
/// them in. False when memory ran out or the stream failed: the document
/// is then incomplete.
bool writeJobSnapshot(std::FILE* out, const JobReadings& job, const JobSnapshotPlace& place);

/// The time now in UTC as a snapshot names it ("2027-01-03T06:52:00Z"),
/// into `stamp` of `size` bytes; false when the clock cannot say.
bool utcNow(char* stamp, std::size_t size);
