#pragma once

#include <cstdio>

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

/// The environment pre-flight check: every environment entry that sets, or
/// looks meant to set, a control variable of the linked library is judged
/// against the value the library holds and handed to `printer`, sorted by
/// name, followed by the counts. `environment` is a NULL-terminated array
/// of "NAME=VALUE" entries, as `environ`. Returns FINDINGS when a setting
/// has any status but ok and unverified, or a reading gave no answer, the
/// failure when the variables cannot be listed, else none. Settings the
/// library refuses, and names no variable declares, are found by readings
/// of the library in other processes; those the tool interface cannot show
/// taken, by MPI_Init run alone with them (with `initTrial`, every setting
/// judged ok or unverified).
Failure checkEnvironment(CheckSink& printer, const char* const* environment,
                         bool initTrial = false);

/// The reading mode of this program (see nevi_info/readings): opens the
/// tool interface, writes every variable's name and value to `out` and
/// returns the exit status.
int answerReading(std::FILE* out);

/// What answerReading writes after the opening, for a tool interface that
/// is already open and whose opening returned `opening`.
int writeReadingAnswer(std::FILE* out, int opening);
