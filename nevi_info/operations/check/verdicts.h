#pragma once

// The last phase: the verdicts that need every other one (the settings
// whose variable is never read) and the report. It takes the settings of
// the environment and the files, judged, and hands the sink each reported
// one and the counts. Private to the check.

#include "nevi_info/base/memory/array.h"
#include "nevi_info/model/check_model/check_model.h"
#include "setting.h"

struct EnvironmentSettings;
struct FileSettings;
struct LibraryReadings;

struct Verdicts {
  Array<char*> texts;  // the reasons written for inert settings and the conditions read, owned

  Verdicts() = default;
  ~Verdicts();
  Verdicts(const Verdicts&) = delete;
  Verdicts& operator=(const Verdicts&) = delete;
  Verdicts(Verdicts&&) = delete;
  Verdicts& operator=(Verdicts&&) = delete;
};

// Variables never read (inert.cpp)

/// Reads the condition in the description of the variable a setting
/// reaches into the setting; its texts are kept in `verdicts`.
void readSettingGate(LibraryFamily family, const LibraryReadings& library, Verdicts* verdicts,
                     Setting* setting, const char* description);
/// Marks inert every setting of the environment and the files judged ok
/// (or unverified by its value alone) whose variable the library, as built
/// and configured, never reads.
void findInert(EnvironmentSettings* environment, const LibraryReadings& library,
               FileSettings* lines, Verdicts* verdicts);

// The report (report.cpp)

/// Hands every reported setting of the environment and the files to the
/// printer, then the counts; true when something was found (a problem, or
/// a reading without answer).
bool reportSettings(const EnvironmentSettings& environment, const LibraryReadings& library,
                    const FileSettings& lines, CheckSink& printer);
