#include "nevi_info/model/variables/level.h"

#include <cstring>

Level requiredLevel(const char* description) {
  // Both texts begin with "@", which most descriptions do not hold at all.
  const char* tags = std::strchr(description, '@');
  if (tags == nullptr) return LEVEL_BASIC;
  if (std::strstr(tags, "@Verbosity:# hidden") != nullptr) return LEVEL_HIDDEN;
  if (std::strstr(tags, "@Verbosity:# expert") != nullptr) return LEVEL_EXPERT;
  return LEVEL_BASIC;
}

bool shownAt(Level level, Level required) {
  return static_cast<unsigned>(level) >= static_cast<unsigned>(required);
}
