#pragma once

// What the environment check hands its sink: each judged setting, the
// counts and the problems that did not end it. Below the printers, which
// implement the sink, and the check, which fills it.

#include "nevi_info/base/error/failure.h"
#include "nevi_info/base/suggest/suggest.h"

/// What the environment check found for one setting. OK and UNVERIFIED are
/// fine; every other status is a problem. INERT: the setting reaches a
/// variable that the library, as built and configured, never reads.
enum class SettingStatus { OK, IGNORED, UNKNOWN, CONFLICT, UNVERIFIED, REFUSED, MISREAD, INERT };

/// Where a setting stands: the environment, the launcher's part of it, or
/// a parameter file's line.
enum class SettingSource { ENVIRONMENT, LAUNCHER, PARAMETER_FILE };

/// One environment entry or parameter file's line that sets, or looks
/// meant to set, a variable.
struct SettingReport {
  SettingStatus status;
  const char* name;                // the environment variable
  const char* value;               // its value
  const char* variable;            // the control variable it reaches, or null
  const char* held;                // the library's value as text, or null
  const char* reason;              // why the value could not be judged (INERT: why it is never
                                   // read; IGNORED: why the library keeps its value), or null
  const char* conflictName;        // another setting of the same variable (CONFLICT)
  const char* conflictValue;       // and its value
  const Suggestions* suggestions;  // close variable names (UNKNOWN, REFUSED), or null
  const char* prefix;              // written before each suggested name
  const char* defaultValue;        // the variable's value without any setting, or null
  const char* libraryText;         // the library's own words on the setting (REFUSED), or null
  bool otherName;  // the name is no variable's own: a reading showed what it reaches
  SettingSource source;
  const char* place;  // PARAMETER_FILE: FILE:LINE
  /// `reason` is the check's own clause for the whole finding (an empty
  /// value: "the library reads an empty value as 0, ...").
  bool reasonSaysAll = false;
};

/// How many settings had each status.
struct SettingCounts {
  int total, ok, ignored, unknown, conflict, unverified, refused, misread, inert;
};

/// What the check hands its findings to; every printer is one.
class CheckSink {
 public:
  /// One judged setting, in the report's order.
  virtual void setting(const SettingReport& report) = 0;
  /// The counts, after the last setting.
  virtual void settingsSummary(const SettingCounts& counts) = 0;
  /// A failure that did not end the check (a variable that could not be
  /// read, a reading without answer, a parameter file's line).
  virtual void problem(const Failure& failure) = 0;

 protected:
  CheckSink() = default;
  // Sinks live on the stack of the run and are never deleted through this
  // interface; a virtual destructor would pull in the C++ runtime.
  ~CheckSink() = default;
  CheckSink(const CheckSink&) = delete;
  CheckSink& operator=(const CheckSink&) = delete;
  CheckSink(CheckSink&&) = delete;
  CheckSink& operator=(CheckSink&&) = delete;
};
