#pragma once

// Each kind's fields, by the names the document gives them and by
// position, as the snapshot's walk and its readers' accessors share them.
// Private to the snapshot room.

#include <cstddef>

#include "nevi_info/model/snapshot/snapshot.h"

// The fields of each kind are the members the JSON printer writes, by the
// same table (nevi_info/base/json/members.h).
struct KindFields {
  const char* array;  // the document's member listing the kind
  const char* name;   // the kind in the report
  const char* singular;
  const char* const* fields;
  int fieldCount;
  int description;
  int datatype;
  unsigned nested;  // the fields that hold arrays or objects, one bit each
};

extern const KindFields KINDS[KIND_COUNT];

/// The position of the kind's field named by `key`, or -1.
int fieldIndex(SnapshotKind kind, const char* key, std::size_t length);
