#pragma once

// The other objects the tool interface declares beside control variables,
// as every view sees them: the library's information with what the
// printers show of it read beforehand (datatype texts, enumerations), so
// that printers never ask the library anything.

#include "nevi_info/library/mpit/records.h"
#include "nevi_info/model/variables/datatypes.h"
#include "nevi_info/model/variables/record.h"

struct PerformanceVariableRecord {
  int index;
  PerformanceVariableInfo info;
  const char* datatype;  // the text shown for the datatype
  char datatypeBuffer[DATATYPE_NAME_SIZE];
  EnumerationItems enumeration;
};

struct EventRecord {
  int index;
  EventInfo info;
  const char* datatypes[MAX_EVENT_ELEMENTS];  // the text shown for each element's datatype
  char datatypeBuffers[MAX_EVENT_ELEMENTS][DATATYPE_NAME_SIZE];
  EnumerationItems enumeration;
};

struct SourceRecord {
  int index;
  SourceInfo info;
};
