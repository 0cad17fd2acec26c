// The JSON printer's records of the views: control variables, categories,
// performance variables, events and their sources, each an object of its
// section.
#include <cstring>

#include "json_value.h"
#include "nevi_info/base/json/members.h"
#include "nevi_info/output/printers/constants.h"
#include "nevi_info/output/printers/json_printer.h"

namespace {

// A constant by its name, or its number as text when it has none, so
// nothing the library said is lost.
void writeNamed(JsonWriter& json, const char* name, int value) {
  // Room for a sign, the ten digits of a 32-bit int and the terminating NUL: "-2147483648" needs
  // 12 bytes. The text can lie in this buffer, so the buffer has to stay alive until the writer
  // has taken the string.
  char number[16];
  json.string(constantText(name, value, number, sizeof number));
}

}  // namespace

// Writes the whole object first and hands over the failures only after endObject, so the error
// handling never runs inside a half-written record. When the section does not open, the record is
// dropped together with its failures.
void JsonPrinter::variable(const VariableRecord& record) {
  if (!openSection(VARIABLES)) return;
  json_.lineBreak();
  json_.beginObject();
  json_.key("name");
  json_.string(record.shownName);
  json_.key("own_name");
  json_.string(record.info.name);
  json_.key(VARIABLE_ALIAS_NAME);
  // Null when both names are equal, so a reader can tell an alias from a plain listing without
  // comparing "name" with "own_name" itself.
  json_.string(std::strcmp(record.shownName, record.info.name) != 0 ? record.shownName : nullptr);
  json_.key("index");
  json_.integer(record.index);
  json_.key(VARIABLE_DATATYPE_NAME);
  json_.string(record.datatype);
  json_.key(VARIABLE_DEFAULT_NAME);
  // The default is not a text of its own but a slice of the description, with no NUL at its end,
  // hence the explicit length. A start of 12 and a length of 4 writes the four characters from
  // description + 12. A negative start means there is no default and gives null; a start of 0 is a
  // valid one.
  if (record.defaultStart >= 0) {
    json_.string(record.info.description + record.defaultStart,
                 static_cast<std::size_t>(record.defaultLength));
  } else {
    json_.null();
  }
  json_.key("level");
  json_.string(levelName(record.level));
  json_.key(VARIABLE_VERBOSITY_NAME);
  writeNamed(json_, verbosityName(record.info.verbosity), record.info.verbosity);
  json_.key(VARIABLE_SCOPE_NAME);
  writeNamed(json_, scopeName(record.info.scope), record.info.scope);
  json_.key(VARIABLE_BINDING_NAME);
  writeNamed(json_, bindingName(record.info.binding), record.info.binding);
  json_.key(VARIABLE_VALUE_NAME);
  writeValue(json_, record);
  json_.key("value_text");
  // Tests the same state as writeValue, so "value" and "value_text" are null together when nothing
  // was read.
  if (record.value.state == ValueState::READ) {
    char buffer[VALUE_TEXT_BUFFER_SIZE];
    json_.string(valueText(record, buffer));
  } else {
    json_.null();
  }
  json_.key("value_error");
  writeValueError(json_, record.value);
  json_.key(VARIABLE_ENUMERATION_NAME);
  writeEnumeration(record.enumeration);
  json_.key(VARIABLE_CATEGORIES_NAME);
  json_.beginArray();
  // The record holds indices into categoryTable, not names. A category without a name is skipped,
  // so this array can be shorter than categoryCount; the member arrays of addCategory keep a null
  // in such a place instead.
  for (int i = 0; i < record.categoryCount; ++i) {
    const char* name = record.categoryTable[record.categories[i]].name;
    if (name != nullptr) json_.string(name);
  }
  json_.endArray();
  json_.key(VARIABLE_DESCRIPTION_NAME);
  json_.string(record.info.description);
  json_.endObject();

  // The value's failure goes first: the document's error is the first failure met, so this order
  // decides which one is kept when both reads failed.
  keepError(record.value.failure, nullptr);
  keepError(record.enumeration.failure, nullptr);
}

// Writes exactly one JSON value, so it must directly follow a key. An absent enumeration is null,
// a present one without a name is an object whose "name" is null, and one without items has an
// empty array.
void JsonPrinter::writeEnumeration(const EnumerationItems& enumeration) {
  if (!enumeration.present) {
    json_.null();
    return;
  }
  json_.beginObject();
  json_.key("name");
  json_.string(enumeration.named ? enumeration.name : nullptr);
  json_.key("items");
  json_.beginArray();
  for (int item = 0; item < enumeration.count; ++item) {
    json_.beginObject();
    json_.key("name");
    json_.string(enumeration.items[item].name);
    json_.key("value");
    json_.integer(enumeration.items[item].value);
    json_.endObject();
  }
  json_.endArray();
  json_.endObject();
}

void JsonPrinter::addCategory(const CategoryInfo& info) {
  if (!openSection(CATEGORIES)) return;
  json_.lineBreak();
  json_.beginObject();
  json_.key("index");
  json_.integer(info.index);
  json_.key("name");
  json_.string(info.name);
  json_.key(CATEGORY_DESCRIPTION_NAME);
  json_.string(info.description);
  // Null when no membership was handed over or the index lies outside its table. The member arrays
  // are then written empty rather than left out, so a category object has the same keys either
  // way.
  const CategoryRecord* record =
      membership_ != nullptr && info.index >= 0 && info.index < membership_->categoryCount
          ? &membership_->categories[info.index]
          : nullptr;
  json_.key(CATEGORY_VARIABLES_NAME);
  json_.beginArray();
  for (int i = 0; record != nullptr && i < record->variableCount; ++i) {
    const int v = record->variables[i];
    // The range is tested before the table is indexed. An index without a name still takes its
    // place as null, so the array length equals variableCount: members 4 and 99 in a table of 50
    // give the name of 4, then null.
    const bool named = membership_->variableNames != nullptr && v >= 0 &&
                       v < membership_->variableCount && membership_->variableNames[v] != nullptr;
    json_.string(named ? membership_->variableNames[v] : nullptr);
  }
  json_.endArray();
  json_.key(CATEGORY_SUBCATEGORIES_NAME);
  json_.beginArray();
  for (int i = 0; record != nullptr && i < record->subcategoryCount; ++i) {
    const int s = record->subcategories[i];
    const bool named =
        s >= 0 && s < membership_->categoryCount && membership_->categories[s].name != nullptr;
    json_.string(named ? membership_->categories[s].name : nullptr);
  }
  json_.endArray();
  json_.key(CATEGORY_PERFORMANCE_VARIABLES_NAME);
  // The branch cannot be folded into the call: the arguments read through both record and
  // membership_, and membership_ may itself be null when record is.
  if (record != nullptr) {
    writeMemberNames(record->performanceVariables, record->performanceVariableCount,
                     membership_->performanceVariableNames, membership_->performanceVariableCount);
  } else {
    writeMemberNames(nullptr, 0, nullptr, 0);
  }
  json_.key(CATEGORY_EVENTS_NAME);
  if (record != nullptr) {
    writeMemberNames(record->events, record->eventCount, membership_->eventNames,
                     membership_->eventCount);
  } else {
    writeMemberNames(nullptr, 0, nullptr, 0);
  }
  json_.endObject();
}

// Member names by index; null for an index the library cannot name.
void JsonPrinter::writeMemberNames(const int* indices, int count, char* const* names,
                                   int declared) {
  json_.beginArray();
  for (int i = 0; i < count; ++i) {
    const int m = indices[i];
    // A missing table turns every index into null instead of ending the list. With a count of 0
    // neither pointer is touched, which is why addCategory may pass null for both.
    const bool named = names != nullptr && m >= 0 && m < declared && names[m] != nullptr;
    json_.string(named ? names[m] : nullptr);
  }
  json_.endArray();
}

// On true the object is left open, and the caller adds its own members and must call endObject. On
// false nothing was written, so the caller has to return at once.
bool JsonPrinter::beginEntry(Section section, const char* name, int index) {
  if (!openSection(section)) return false;
  json_.lineBreak();
  json_.beginObject();
  json_.key("name");
  json_.string(name);
  json_.key("index");
  json_.integer(index);
  return true;
}

void JsonPrinter::performanceVariable(const PerformanceVariableRecord& record) {
  if (!beginEntry(PERFORMANCE_VARIABLES, record.info.name, record.index)) return;
  const PerformanceVariableInfo& info = record.info;
  json_.key(PERFORMANCE_CLASS_NAME);
  writeNamed(json_, performanceClassName(info.varClass), info.varClass);
  json_.key(PERFORMANCE_DATATYPE_NAME);
  json_.string(record.datatype);
  json_.key(PERFORMANCE_BINDING_NAME);
  writeNamed(json_, bindingName(info.binding), info.binding);
  json_.key(PERFORMANCE_VERBOSITY_NAME);
  writeNamed(json_, verbosityName(info.verbosity), info.verbosity);
  json_.key(PERFORMANCE_READONLY_NAME);
  // The library's flags are ints; anything other than 0 counts as true.
  json_.boolean(info.readonly != 0);
  json_.key(PERFORMANCE_CONTINUOUS_NAME);
  json_.boolean(info.continuous != 0);
  json_.key(PERFORMANCE_ATOMIC_NAME);
  json_.boolean(info.atomic != 0);
  json_.key(PERFORMANCE_ENUMERATION_NAME);
  writeEnumeration(record.enumeration);
  json_.key(PERFORMANCE_DESCRIPTION_NAME);
  json_.string(info.description);
  json_.endObject();
}

// Element i of the event is described by two parallel arrays, the datatype texts in the record and
// the displacements in its info, so both need at least numElements entries. An event without
// elements gets an empty array.
void JsonPrinter::event(const EventRecord& record) {
  if (!beginEntry(EVENTS, record.info.name, record.index)) return;
  const EventInfo& info = record.info;
  json_.key(EVENT_BINDING_NAME);
  writeNamed(json_, bindingName(info.binding), info.binding);
  json_.key(EVENT_VERBOSITY_NAME);
  writeNamed(json_, verbosityName(info.verbosity), info.verbosity);
  json_.key(EVENT_ELEMENTS_NAME);
  json_.beginArray();
  for (int i = 0; i < info.numElements; ++i) {
    json_.beginObject();
    json_.key("datatype");
    json_.string(record.datatypes[i]);
    json_.key("displacement");
    json_.integer(static_cast<long long>(info.displacements[i]));
    json_.endObject();
  }
  json_.endArray();
  json_.key(EVENT_ENUMERATION_NAME);
  writeEnumeration(record.enumeration);
  json_.key(EVENT_DESCRIPTION_NAME);
  json_.string(info.description);
  json_.endObject();
}

void JsonPrinter::source(const SourceRecord& record) {
  if (!beginEntry(SOURCES, record.info.name, record.index)) return;
  const SourceInfo& info = record.info;
  json_.key("ordering");
  writeNamed(json_, orderingName(info.ordering), info.ordering);
  json_.key("ticks_per_second");
  json_.integer(static_cast<long long>(info.ticksPerSecond));
  json_.key("max_ticks");
  json_.integer(static_cast<long long>(info.maxTicks));
  json_.key("description");
  json_.string(info.description);
  json_.endObject();
}

// Writes nothing at this point and does not store the version numbers; only the flag outlives the
// call.
void JsonPrinter::eventsMissing(int major, int minor) {
  (void)major;
  (void)minor;
  eventsMissing_ = true;
}

// The index and the single-category view produce the same object, so a consumer needs one way of
// reading both.
void JsonPrinter::categoryEntry(const CategoryInfo& info) { addCategory(info); }

void JsonPrinter::categoryFrame(const CategoryInfo& info) { addCategory(info); }
