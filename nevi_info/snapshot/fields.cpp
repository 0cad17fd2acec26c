/*
 * Keeps one table row per snapshot kind and answers lookups from it: fieldIndex turns a key into
 * its position in the row and fieldName turns a position back into the key.
 */
#include "fields.h"

#include <cstring>

// Rows are indexed by SnapshotKind, so their order must follow that enum. The trailing numbers are
// positions in the row's own list: for variables, 8 is "description", 2 is "datatype", and bits 6
// and 9 mark "enumeration" and "categories"; -1 means no such field. Inserting a name shifts them.
const KindFields KINDS[KIND_COUNT] = {
    {"variables",
     "control variables",
     "control variable",
     {"value", "default", "datatype", "scope", "binding", "verbosity", "enumeration", "alias",
      "description", "categories"},
     8,
     2,
     1U << 6 | 1U << 9},
    {"categories",
     "categories",
     "category",
     {"description", "variables", "subcategories", "performance_variables", "events"},
     0,
     -1,
     1U << 1 | 1U << 2 | 1U << 3 | 1U << 4},
    {"performance_variables",
     "performance variables",
     "performance variable",
     {"class", "datatype", "binding", "verbosity", "readonly", "continuous", "atomic",
      "enumeration", "description"},
     8,
     1,
     1U << 7},
    {"events",
     "event types",
     "event type",
     {"binding", "verbosity", "elements", "enumeration", "description"},
     4,
     -1,
     1U << 2 | 1U << 3},
};

int fieldIndex(SnapshotKind kind, const char* key, std::size_t length) {
  for (int f = 0; f < MAX_FIELDS && KINDS[kind].fields[f] != nullptr; ++f) {
    // The length is compared first, so the key needs no closing NUL and "value" cannot match a
    // longer key.
    if (std::strlen(KINDS[kind].fields[f]) == length &&
        std::memcmp(KINDS[kind].fields[f], key, length) == 0) {
      return f;
    }
  }
  return -1;
}

const char* fieldName(SnapshotKind kind, int field) {
  return field >= 0 && field < MAX_FIELDS ? KINDS[kind].fields[field] : nullptr;
}

const char* kindName(SnapshotKind kind) { return KINDS[kind].name; }

int descriptionField(SnapshotKind kind) { return KINDS[kind].description; }

int datatypeField(SnapshotKind kind) { return KINDS[kind].datatype; }
