#pragma once

// The last phase: the verdicts that need every other one (the settings
// whose variable is never read) and the report. It takes the settings of
// the environment and the files, judged, and hands the sink each reported
// one and the counts. Private to the check.

#include "nevi_info/base/memory/array.h"
#include "nevi_info/model/check_model/check_model.h"
#include "setting.h"

struct Check;

struct Verdicts {
  Array<char*> texts;  // the reasons written for inert settings, owned

  Verdicts() = default;
  ~Verdicts();
  Verdicts(const Verdicts&) = delete;
  Verdicts& operator=(const Verdicts&) = delete;
  Verdicts(Verdicts&&) = delete;
  Verdicts& operator=(Verdicts&&) = delete;
};

// Variables never read (inert.cpp)

/// Reads the condition in the description of the variable a setting
/// reaches into the setting.
void readSettingGate(Check* check, Setting* setting, const char* description);
/// Marks inert every setting judged ok (or unverified by its value alone)
/// whose variable the library, as built and configured, never reads.
void findInert(Check* check);

// The report (report.cpp)

/// Hands every reported setting to the printer, then the counts; true when
/// something was found (a problem, or a reading without answer).
bool reportSettings(CheckSink& printer, Check* check);
