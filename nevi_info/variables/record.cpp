/*
 * Builds a variable's record in two steps and turns its value into text. readVariableRecord must
 * run first, because readRecordValue uses the index, datatype and enumeration it stored. The
 * printing side then works from the record alone, without calling the library for the value again.
 */
#include "nevi_info/variables/record.h"

#include <cstdlib>
#include <cstring>

#include "nevi_info/json/json.h"
#include "nevi_info/markup/tags.h"

namespace {

// A bare description gives a variable no short-table row and no
// description block.
bool descriptionIsBare(char first) { return first == '\0' || first == '\n' || first == '@'; }

}  // namespace

int readVariableRecord(int index, VariableRecord* record) {
  record->index = index;
  const int rc = readVariable(index, &record->info);
  // The library's name is the starting point; extractAlias may then replace it.
  std::memcpy(record->shownName, record->info.name, sizeof record->shownName);
  if (std::strstr(record->info.description, "Alias") != nullptr) {
    extractAlias(record->shownName, record->info.description, record->info.descLen);
  }
  record->level = requiredLevel(record->info.description);
  record->bare = descriptionIsBare(record->info.description[0]);
  return rc;
}

bool shownAt(Level level, Level required) {
  return static_cast<unsigned>(level) >= static_cast<unsigned>(required);
}

namespace {

// Finds the item of `enumtype` whose value is `number`.
int findItemName(MPI_T_enum enumtype, long long number, char* name, VariableValue* value) {
  char enumName[NAME_BUFFER_SIZE];
  int items = 0;
  if (const int rc = readEnumeration(enumtype, enumName, &items); rc != 0) {
    value->failedCall = "MPI_T_enum_get_info";
    value->rc = rc;
    return rc;
  }
  // Each read overwrites `name`, so a match simply returns and leaves its name there. With item
  // values 0, 1, 2 and `number` 1, the second read ends the search.
  for (int item = 0; item < items && item < MAX_ENUMERATION_ITEMS; ++item) {
    int itemValue = 0;
    if (const int rc = readEnumerationItem(enumtype, item, &itemValue, name); rc != 0) {
      value->failedCall = "MPI_T_enum_get_item";
      value->rc = rc;
      name[0] = '\0';
      return rc;
    }
    if (itemValue == number) return 0;
  }
  // Without this, the last item read would pass for the match.
  name[0] = '\0';
  return 0;
}

}  // namespace

int readRecordValue(VariableRecord* record) {
  // valueText prefers a non-empty item name, so one left from an earlier read must go before any
  // return.
  record->itemName[0] = '\0';
  const int rc = readVariableValue(record->index, record->info, &record->value);
  if (rc != 0 || record->value.state != ValueState::READ) return rc;
  if (record->info.enumtype == MPI_T_ENUM_NULL) return 0;
  const ElementKind kind = elementKind(record->info.datatype);
  // Only integer values can be compared with item values, and only the first element is looked up.
  if (kind != ElementKind::SIGNED && kind != ElementKind::UNSIGNED) return 0;
  const long long number = kind == ElementKind::SIGNED
                               ? record->value.integers[0]
                               : static_cast<long long>(record->value.unsignedIntegers[0]);
  return findItemName(record->info.enumtype, number, record->itemName, &record->value);
}

// The result may be a literal, text inside `record` or `buffer`, so use the returned pointer and
// keep both arguments alive. `buffer` is written only when elements are formatted.
const char* valueText(const VariableRecord& record, char* buffer) {
  const VariableValue& value = record.value;
  switch (value.state) {
    case ValueState::PER_OBJECT:
      return "(per object)";
    case ValueState::UNKNOWN_TYPE:
      return "(unknown datatype)";
    case ValueState::READ:
      break;
    default:
      return "(unreadable)";
  }
  // Empty when no item matched or the lookup failed; the number itself is then shown.
  if (record.itemName[0] != '\0') return record.itemName;
  const ElementKind kind = elementKind(record.info.datatype);
  if (kind == ElementKind::TEXT) return value.text;
  char* end = buffer;
  // `end` stays on the next free character: 4, 5 and 6 become "4,5,6", and a count of 0 gives an
  // empty text.
  for (int i = 0; i < value.count; ++i) {
    if (i > 0) *end++ = ',';
    switch (kind) {
      case ElementKind::SIGNED:
        end += std::sprintf(end, "%lld", value.integers[i]);
        break;
      case ElementKind::UNSIGNED:
        end += std::sprintf(end, "%llu", value.unsignedIntegers[i]);
        break;
      case ElementKind::REAL:
        // A float's 0.1 is written 0.1, not as the double it widens to.
        formatShortestReal(value.reals[i], end, record.info.datatype == MPI_FLOAT);
        end += std::strlen(end);
        break;
      default:
        end = stpcpy(end, value.booleans[i] != 0 ? "true" : "false");
        break;
    }
  }
  *end = '\0';
  return buffer;
}

void printValue(std::FILE* stream, const VariableRecord& record) {
  char buffer[VALUE_TEXT_BUFFER_SIZE];
  std::fputs(valueText(record, buffer), stream);
}
