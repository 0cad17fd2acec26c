#pragma once

/// How much of the library a run shows: a variable is shown when the current
/// level is not below the level its description requires.
using Level = int;

constexpr Level LEVEL_BASIC = 1;
constexpr Level LEVEL_EXPERT = 5;
constexpr Level LEVEL_HIDDEN = 8;

/// LEVEL_HIDDEN, LEVEL_EXPERT or LEVEL_BASIC, from the "@Verbosity:# hidden"
/// and "@Verbosity:# expert" texts anywhere in the description.
Level requiredLevel(const char* description);

/// Whether a variable needing `required` is shown at the current `level`.
bool shownAt(Level level, Level required);
