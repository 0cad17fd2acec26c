#include "nevi_info/model/variables/record.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "nevi_info/base/markup/real.h"
#include "nevi_info/base/markup/tags.h"
#include "nevi_info/library/mpit/mpit.h"
#include "nevi_info/family/settings/text_bound.h"

namespace {

// A bare description gives a variable no short-table row and no
// description block.
bool descriptionIsBare(char first) { return first == '\0' || first == '\n' || first == '@'; }

}  // namespace

Failure readVariableRecord(int index, VariableRecord* record) {
  record->index = index;
  record->datatype = nullptr;
  Failure failure = readVariable(index, &record->info);
  std::memcpy(record->shownName, record->info.name, sizeof record->shownName);
  // Without an "@" there is no tag at all, which spares most descriptions
  // the search for "Alias" and for the level's tags: the description is
  // searched for its first "@" once, and every level tag starts there. The
  // word "Alias" that lets a tag name the variable may stand anywhere, also
  // before the first "@" ("Alias: ... @A# NAME").
  const char* tags = std::strchr(record->info.description, '@');
  if (tags != nullptr && std::strstr(record->info.description, "Alias") != nullptr) {
    extractAlias(record->shownName, record->info.description, record->info.descLen);
  }
  record->tagged = tags != nullptr;
  record->level = record->tagged ? requiredLevel(tags) : LEVEL_BASIC;
  record->bare = descriptionIsBare(record->info.description[0]);
  return failure;
}

void nameDatatype(VariableRecord* record) {
  record->datatype = datatypeName(record->info.datatype, record->datatypeBuffer);
}

namespace {

// Finds the item of `enumtype` whose value is `number`; a failure is kept
// in `value`.
Failure findItemName(MPI_T_enum enumtype, long long number, char* name, VariableValue* value) {
  char enumName[NAME_BUFFER_SIZE];
  int items = 0;
  if (Failure failure = readEnumeration(enumtype, enumName, &items)) {
    value->failure = failure;
    return failure;
  }
  for (int item = 0; item < items && item < MAX_ENUMERATION_ITEMS; ++item) {
    int itemValue = 0;
    if (Failure failure = readEnumerationItem(enumtype, item, &itemValue, name)) {
      value->failure = failure;
      name[0] = '\0';
      return failure;
    }
    if (itemValue == number) return Failure();
  }
  name[0] = '\0';
  return Failure();
}

}  // namespace

EnumerationItems::~EnumerationItems() {
  for (int i = 0; i < count; ++i) std::free(items[i].name);
  std::free(items);
}

Failure readEnumerationItems(VariableRecord* record) {
  return readEnumerationOf(record->info.enumtype, &record->enumeration);
}

Failure readEnumerationOf(MPI_T_enum enumtype, EnumerationItems* items) {
  EnumerationItems& enumeration = *items;
  for (int i = 0; i < enumeration.count; ++i) std::free(enumeration.items[i].name);
  std::free(enumeration.items);
  enumeration.items = nullptr;
  enumeration.count = 0;
  enumeration.failure = Failure();
  enumeration.present = enumtype != MPI_T_ENUM_NULL;
  enumeration.named = false;
  if (!enumeration.present) return Failure();
  int count = 0;
  if (Failure failure = readEnumeration(enumtype, enumeration.name, &count)) {
    enumeration.failure = failure;
    return failure;
  }
  enumeration.named = true;
  count = count < MAX_ENUMERATION_ITEMS ? count : MAX_ENUMERATION_ITEMS;
  if (count <= 0) return Failure();
  enumeration.items =
      static_cast<EnumerationItem*>(std::calloc(static_cast<size_t>(count), sizeof(EnumerationItem)));
  if (enumeration.items == nullptr) {
    enumeration.failure = makeFailure(FailureKind::NO_MEMORY, "the enumeration's items", count);
    return enumeration.failure;
  }
  char name[NAME_BUFFER_SIZE];
  for (int item = 0; item < count; ++item) {
    int value = 0;
    if (Failure failure = readEnumerationItem(enumtype, item, &value, name)) {
      enumeration.failure = failure;
      return failure;
    }
    char* copy = strdup(name);
    if (copy == nullptr) {
      enumeration.failure = makeFailure(FailureKind::NO_MEMORY, "the enumeration's items", count);
      return enumeration.failure;
    }
    enumeration.items[enumeration.count++] = {value, copy};
  }
  return Failure();
}

namespace {

// Beyond the longest text a setting can give, room for what the library
// may add to it (a path it completes, a separator).
constexpr size_t TEXT_MARGIN = 1024;

// The room every text value is read into at the least, found once per
// process: the settings do not change while it runs.
size_t textRoom() {
  static size_t room = 0;
  if (room == 0) room = longestSettingText(environ) + TEXT_MARGIN;
  return room;
}

}  // namespace

Failure readRecordValue(VariableRecord* record) {
  record->itemName[0] = '\0';
  const size_t room = elementKind(record->info.datatype) == ElementKind::TEXT ? textRoom() : 0;
  if (Failure failure = readVariableValue(record->index, record->info, &record->value, room)) {
    return failure;
  }
  if (record->value.state != ValueState::READ) return Failure();
  if (record->info.enumtype == MPI_T_ENUM_NULL) return Failure();
  const ElementKind kind = elementKind(record->info.datatype);
  if (kind != ElementKind::SIGNED && kind != ElementKind::UNSIGNED) return Failure();
  const long long number = kind == ElementKind::SIGNED
                               ? record->value.integers[0]
                               : static_cast<long long>(record->value.unsignedIntegers[0]);
  return findItemName(record->info.enumtype, number, record->itemName, &record->value);
}

const char* valueText(const VariableRecord& record, char* buffer) {
  const VariableValue& value = record.value;
  switch (value.state) {
    case ValueState::PER_OBJECT:
      return "(per object)";
    case ValueState::UNKNOWN_TYPE:
      return "(unknown datatype)";
    case ValueState::UNWRITTEN:
      return "(not written)";
    case ValueState::READ:
      break;
    default:
      return "(unreadable)";
  }
  if (record.itemName[0] != '\0') return record.itemName;
  const ElementKind kind = elementKind(record.info.datatype);
  if (kind == ElementKind::TEXT) return value.text;
  char* end = buffer;
  for (int i = 0; i < value.count; ++i) {
    if (i > 0) *end++ = ',';
    switch (kind) {
      // What "%lld" and "%llu" write, without a format to interpret.
      case ElementKind::SIGNED:
        end = std::to_chars(end, buffer + VALUE_TEXT_BUFFER_SIZE, value.integers[i]).ptr;
        break;
      case ElementKind::UNSIGNED:
        end = std::to_chars(end, buffer + VALUE_TEXT_BUFFER_SIZE, value.unsignedIntegers[i]).ptr;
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
