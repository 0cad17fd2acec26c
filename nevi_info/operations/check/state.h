#pragma once

// The check's phases, which the check's files share: each owns its data
// and declares, in its header, what it takes and what it hands on.
// Private to the check.

#include "environment_settings.h"
#include "file_settings.h"
#include "library_readings.h"
#include "setting.h"
#include "trial.h"
#include "verdicts.h"

struct Check {
  EnvironmentSettings environment;
  LibraryReadings library;
  FileSettings lines;
  Trial trial;
  Verdicts verdicts;
};

/// Whether the library ended its opening here (see LibraryReadings).
inline bool diedOpening(const Check* check) { return diedOpening(check->library); }
