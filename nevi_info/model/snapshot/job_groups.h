#pragma once

// What the job snapshot's reader does once a document is read.

#include <cstddef>

#include "nevi_info/model/snapshot/snapshot.h"

/// Sorts a group's variables, unstable names and settings by name; false
/// with the place in `data` of a variable listed twice.
bool sortJobGroup(Snapshot* group, const char* data, std::size_t size, SnapshotError* error);
