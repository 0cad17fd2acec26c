#include "nevi_info/variables/record.h"

#include <cstring>

#include "nevi_info/markup/tags.h"

namespace {

// A bare description gives a variable no short-table row and no
// description block.
bool descriptionIsBare(char first) { return first == '\0' || first == '\n' || first == '@'; }

}  // namespace

int readVariableRecord(int index, VariableRecord* record) {
  record->index = index;
  const int rc = readVariable(index, &record->info);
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
