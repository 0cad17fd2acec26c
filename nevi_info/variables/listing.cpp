#include "nevi_info/variables/listing.h"

#include <cstring>

#include "nevi_info/markup/tags.h"
#include "nevi_info/mpit/mpit.h"
#include "nevi_info/variables/entries.h"

int listVariables(std::FILE* stream, const char* format, int level) {
  ToolSession session;
  int count = 0;
  if (const int rc = countVariables(&count); rc != 0) {
    return reportFailure("MPI_T_cvar_get_num", rc);
  }
  if (std::strcmp(format, "short") == 0) {
    std::fprintf(stream, " | %-46s | %-13s | %-9s |\n", "NAME", "DEFAULT VALUE", "DATA TYPE");
    std::fputs(" ==============================================================================\n",
               stream);
  }
  for (int index = 0; index < count; ++index) {
    if (const int rc = printVariable(stream, index, format, static_cast<unsigned>(level));
        rc != 0) {
      return reportFailure("MPI_T_cvar_get_info", rc);
    }
  }
  return 0;
}

int matchVariable(std::FILE* stream, int index, const char* name, int level) {
  VariableInfo info;
  // A variable whose information the library refuses cannot be matched.
  if (readVariable(index, &info) != 0) return -1;
  if (!aliasMatches(info.description, name) && std::strcmp(info.name, name) != 0) return -1;
  return printVariable(stream, index, "full", static_cast<unsigned>(level));
}

int showVariable(std::FILE* stream, const char* name, int level) {
  ToolSession session;
  int count = 0;
  if (const int rc = countVariables(&count); rc != 0) return rc;
  for (int index = 0; index < count; ++index) {
    if (const int rc = matchVariable(stream, index, name, level); rc != -1) return rc;
  }
  return -1;
}
