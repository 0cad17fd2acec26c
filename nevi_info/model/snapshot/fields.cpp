/*
 * Describes the members of the snapshot kinds in one table and translates between a member's name
 * and its position there. fieldIndex gives the position for a key met in a document, fieldName
 * turns it back into text, and the remaining accessors read a kind's row.
 */
#include "fields.h"

#include <cstring>

#include "nevi_info/base/json/members.h"

// Indexed directly by SnapshotKind, so the rows must follow that enum's order. A -1 marks a kind
// without a datatype member.
const KindFields KINDS[KIND_COUNT] = {
    {VARIABLES_MEMBER, "control variables", "control variable", VARIABLE_MEMBERS,
     VARIABLE_MEMBER_COUNT, VARIABLE_DESCRIPTION, VARIABLE_DATATYPE,
     1U << VARIABLE_ENUMERATION | 1U << VARIABLE_CATEGORIES},
    {CATEGORIES_MEMBER, "categories", "category", CATEGORY_MEMBERS, CATEGORY_MEMBER_COUNT,
     CATEGORY_DESCRIPTION, -1,
     1U << CATEGORY_VARIABLES | 1U << CATEGORY_SUBCATEGORIES |
         1U << CATEGORY_PERFORMANCE_VARIABLES | 1U << CATEGORY_EVENTS},
    {PERFORMANCE_VARIABLES_MEMBER, "performance variables", "performance variable",
     PERFORMANCE_MEMBERS, PERFORMANCE_MEMBER_COUNT, PERFORMANCE_DESCRIPTION, PERFORMANCE_DATATYPE,
     1U << PERFORMANCE_ENUMERATION},
    {EVENTS_MEMBER, "event types", "event type", EVENT_MEMBERS, EVENT_MEMBER_COUNT,
     EVENT_DESCRIPTION, -1, 1U << EVENT_ELEMENTS | 1U << EVENT_ENUMERATION},
};

static_assert(VARIABLE_MEMBER_COUNT <= MAX_FIELDS && CATEGORY_MEMBER_COUNT <= MAX_FIELDS &&
              PERFORMANCE_MEMBER_COUNT <= MAX_FIELDS && EVENT_MEMBER_COUNT <= MAX_FIELDS);

int fieldIndex(SnapshotKind kind, const char* key, std::size_t length) {
  for (int f = 0; f < KINDS[kind].fieldCount; ++f) {
    // The key comes with a length, and comparing lengths first also keeps memcmp within the known
    // name.
    if (std::strlen(KINDS[kind].fields[f]) == length &&
        std::memcmp(KINDS[kind].fields[f], key, length) == 0) {
      return f;
    }
  }
  return -1;
}

const char* fieldName(SnapshotKind kind, int field) {
  // The null past the last field lets a caller walk the names without knowing their count.
  return field >= 0 && field < KINDS[kind].fieldCount ? KINDS[kind].fields[field] : nullptr;
}

const char* kindName(SnapshotKind kind) { return KINDS[kind].name; }

int descriptionField(SnapshotKind kind) { return KINDS[kind].description; }

int datatypeField(SnapshotKind kind) { return KINDS[kind].datatype; }
