#include "nevi_info/variables/listing.h"

#include <cstring>

#include "nevi_info/markup/tags.h"
#include "nevi_info/mpit/mpit.h"
#include "nevi_info/variables/record.h"

namespace {

// Tests one index: -1 when it did not match or the library refused its
// information; otherwise it matched, and the result is that of printing it.
// The match is read again for printing, as every printed variable is.
int matchVariable(Printer& printer, int index, const char* name, Level level) {
  VariableInfo info;
  if (readVariable(index, &info) != 0) return -1;
  if (!aliasMatches(info.description, name) && std::strcmp(info.name, name) != 0) return -1;
  return printVariable(printer, index, level);
}

}  // namespace

int printVariable(Printer& printer, int index, Level level) {
  VariableRecord record;
  if (const int rc = readVariableRecord(index, &record); rc != 0) return rc;
  if (!shownAt(level, record.level)) return 0;
  if (printer.needsValues()) readRecordValue(&record);
  printer.variable(record);
  return 0;
}

int listVariables(Printer& printer, Level level) {
  ToolSession session;
  int count = 0;
  if (const int rc = countVariables(&count); rc != 0) {
    printer.failure("MPI_T_cvar_get_num", rc);
    return rc;
  }
  printer.listingHeading();
  for (int index = 0; index < count; ++index) {
    if (const int rc = printVariable(printer, index, level); rc != 0) {
      printer.failure("MPI_T_cvar_get_info", rc);
      return rc;
    }
  }
  return 0;
}

int showVariable(Printer& printer, const char* name, Level level) {
  ToolSession session;
  int count = 0;
  if (const int rc = countVariables(&count); rc != 0) return rc;
  for (int index = 0; index < count; ++index) {
    if (const int rc = matchVariable(printer, index, name, level); rc != -1) return rc;
  }
  return -1;
}
