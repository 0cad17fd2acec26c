#pragma once

// What the first process of a recorded job says of it: the record's own
// members of the job snapshot, and the summary of a few lines on standard
// error. Sinks: they write what they are given to the stream or document
// they are given, and ask the library nothing.

#include <cstdio>

#include "nevi_info/base/json/json.h"
#include "nevi_info/model/ranks_model/readings.h"
#include "nevi_info/model/ranks_model/report.h"
#include "nevi_info/operations/recorder/totals.h"

/// What the recorder knows of its job beside the readings.
struct RecordFacts {
  int threadLevel = -1;  // MPI_THREAD_* granted to the first process, or -1
  const PerformanceTotals* totals = nullptr;
  const ProcessReadings* own = nullptr;  // the first process's readings
  const char* path = nullptr;            // where the record went; null when it was not written
};

/// MPI_THREAD_SINGLE, ..., or "unknown".
const char* threadLevelName(int level);

/// The document's "record" member: the thread level and every performance
/// variable's totals.
void writeRecordMember(JsonWriter& json, const RecordFacts& facts);

/// The summary: processes, hosts and groups, the library and thread level,
/// the settings, what differs between groups, the performance variables
/// that are not zero, and where the record went.
void writeSummary(std::FILE* err, const JobReport& report, const RecordFacts& facts);
