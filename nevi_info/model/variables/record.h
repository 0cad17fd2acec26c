#pragma once

#include "nevi_info/base/error/failure.h"
#include "nevi_info/library/mpit/records.h"
#include "nevi_info/model/variables/datatypes.h"
#include "nevi_info/model/variables/level.h"

/// An enumeration's name and items, as the library lists them.
struct EnumerationItem {
  int value;
  char* name;  // owned
};

struct EnumerationItems {
  bool present = false;  // the variable has an enumeration
  bool named = false;    // its name and count could be read
  char name[NAME_BUFFER_SIZE];
  EnumerationItem* items = nullptr;  // the items read, in the library's order
  int count = 0;
  Failure failure;  // what ended the reading early, if anything

  EnumerationItems() { name[0] = '\0'; }
  ~EnumerationItems();
  EnumerationItems(const EnumerationItems&) = delete;
  EnumerationItems& operator=(const EnumerationItems&) = delete;
  EnumerationItems(EnumerationItems&&) = delete;
  EnumerationItems& operator=(EnumerationItems&&) = delete;
};

struct CategoryRecord;

/// One control variable as every view sees it, read once through the tool
/// interface: the library's information, the name it is shown under (its
/// alias when the description declares one), the level it needs and whether
/// its description is bare.
struct VariableRecord {
  int index;
  VariableInfo info;
  char shownName[NAME_BUFFER_SIZE];
  Level level;
  bool bare;
  // Whether the description holds an "@", where every tag begins (a record
  // not read by readVariableRecord is taken to).
  bool tagged = true;
  // Filled only by nameDatatype, for the views that show datatypes.
  const char* datatype = nullptr;
  char datatypeBuffer[DATATYPE_NAME_SIZE];
  // Filled only by readRecordValue, for the views that show values.
  VariableValue value;
  char itemName[NAME_BUFFER_SIZE];  // the enumeration item the value names, or empty
  // Filled only by readEnumerationItems: the variable's enumeration, when
  // it has one and it could be read.
  EnumerationItems enumeration;
  // Filled only for the printers whose needs ask for them, and left
  // unwritten for the others, whose views then do no more per variable:
  // the value of the first Default tag, `defaultLength` characters of the
  // description from `defaultStart` (-1: it has none), and the categories
  // that list the variable, `categoryCount` indices into `categoryTable`.
  int defaultStart;
  int defaultLength;
  const CategoryRecord* categoryTable;
  const int* categories;
  int categoryCount;
};

/// Reads variable `index` into `record`. Returns the failed call; on a
/// failure the texts are empty and nothing else is meaningful. The tool
/// interface must be open.
Failure readVariableRecord(int index, VariableRecord* record);

/// Sets `record->datatype` to the text shown for its datatype. Only a handle
/// that is no predefined datatype is asked of the library.
void nameDatatype(VariableRecord* record);

/// Reads the current value of the variable in `record` and, when the
/// variable has an enumeration, the name of the item the value is. Returns
/// the first failure, also kept in `record->value.failure`.
Failure readRecordValue(VariableRecord* record);

/// Reads the name and the items of the variable's enumeration into
/// `record->enumeration`; nothing when it has none. Returns the first
/// failure, also kept in `record->enumeration.failure`.
Failure readEnumerationItems(VariableRecord* record);

/// Reads the name and the items of enumeration `enumtype` into `items`;
/// nothing when it is MPI_T_ENUM_NULL. Returns the first failure, also kept
/// in `items->failure`.
Failure readEnumerationOf(MPI_T_enum enumtype, EnumerationItems* items);

/// Room for the text of any value that is not itself a text: every element
/// and a separator.
constexpr int VALUE_TEXT_BUFFER_SIZE = MAX_VALUE_ELEMENTS * 32;

/// The value's text: integers in decimal, reals in the shortest form that
/// reads back the same, booleans as true/false, a text as held, an
/// enumeration item by its name; several elements separated by ",".
/// "(per object)" and "(unreadable)" when there is nothing to show. It
/// lives in `buffer` (VALUE_TEXT_BUFFER_SIZE bytes) or in the record.
const char* valueText(const VariableRecord& record, char* buffer);

