/*
 * Derives a variable's level from a marker in its description: hidden is tested before expert, and
 * no marker means basic.
 */
#include "nevi_info/variables/level.h"

#include <cstring>

Level requiredLevel(const char* description) {
  if (std::strstr(description, "@Verbosity:# hidden") != nullptr) return LEVEL_HIDDEN;
  if (std::strstr(description, "@Verbosity:# expert") != nullptr) return LEVEL_EXPERT;
  return LEVEL_BASIC;
}

bool shownAt(Level level, Level required) {
  return static_cast<unsigned>(level) >= static_cast<unsigned>(required);
}
