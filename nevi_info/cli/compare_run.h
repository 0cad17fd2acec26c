#pragma once

#include <cstdio>

#include "nevi_info/output/printers/request.h"

/// -compare: reads the request's snapshot files and reports what differs,
/// between two, among three or more, or between one and the library this
/// program runs against now. Returns 0 when they agree, 1 when they differ,
/// 255 for a file that is no snapshot, or the status of a failed reading of
/// the library.
int runComparison(const Request& request, std::FILE* out, std::FILE* err);

/// Writes a snapshot of the library as -snapshot does to `out`; returns its status.
int snapshotNow(std::FILE* out, std::FILE* err);
