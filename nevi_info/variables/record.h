#pragma once

#include <cstdio>

#include "nevi_info/mpit/mpit.h"
#include "nevi_info/variables/level.h"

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
  // Filled only by readRecordValue, for the views that show values.
  VariableValue value;
  char itemName[NAME_BUFFER_SIZE];  // the enumeration item the value names, or empty
};

/// Reads variable `index` into `record`. Returns the library's result; on a
/// failure the texts are empty and nothing else is meaningful. The tool
/// interface must be open.
int readVariableRecord(int index, VariableRecord* record);

/// Reads the current value of the variable in `record` and, when the
/// variable has an enumeration, the name of the item the value is. Returns 0
/// or the first failure (the failed call is kept in `record->value`).
int readRecordValue(VariableRecord* record);

/// Writes the value's text: integers in decimal, reals in the shortest form
/// that reads back the same, booleans as true/false, a text as held, an
/// enumeration item by its name; several elements separated by ",".
/// "(per object)" and "(unreadable)" when there is nothing to show.
void printValue(std::FILE* stream, const VariableRecord& record);

/// Writes `number` in the shortest "%g" form that reads back to the same
/// double, or to the same float when `asFloat` is set (a float's 0.1 is
/// written 0.1, not as the double it widens to).
void printShortestReal(std::FILE* stream, double number, bool asFloat);

/// Whether a variable needing `required` is shown at the current `level`.
bool shownAt(Level level, Level required);
