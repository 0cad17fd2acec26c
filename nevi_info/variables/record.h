#pragma once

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
};

/// Reads variable `index` into `record`. Returns the library's result; on a
/// failure the texts are empty and nothing else is meaningful. The tool
/// interface must be open.
int readVariableRecord(int index, VariableRecord* record);

/// Whether a variable needing `required` is shown at the current `level`.
bool shownAt(Level level, Level required);
