#pragma once

// What -changed hands its sink: the variables off their defaults and the
// settings whose effect cannot be shown. Below the printers, which
// implement the sink, and -changed, which fills it.

#include "nevi_info/base/error/failure.h"

/// A variable whose value is not its default (-changed).
struct ChangedReport {
  const char* name;
  const char* value;
  const char* defaultValue;
  const char* source;  // the environment entry, file and line, or the launcher's entry
  const char* inert;   // why the library, as built and configured, never reads it, or null
};

/// A setting whose effect -changed cannot show: the variable it reaches
/// holds neither what it asks for nor anything but its default.
struct NotShownReport {
  const char* name;      // the environment entry's name
  const char* value;     // the entry's value
  const char* variable;  // the variable it reaches
  bool launcher;         // the launcher that started this process set it
  const char* reason;    // why its effect cannot be shown
};

/// What -changed hands its findings to; every printer is one.
class ChangedSink {
 public:
  /// One variable that differs from its default, in the library's order.
  virtual void changedVariable(const ChangedReport& report) = 0;
  /// A setting whose effect cannot be shown, after the variables, sorted by
  /// name.
  virtual void settingNotShown(const NotShownReport& report) = 0;
  /// How many variables differed and how many settings could not be shown,
  /// after the last of both; a format that counts them itself has no use
  /// for it.
  virtual void changedSummary(int count, int notShown) {
    (void)count;
    (void)notShown;
  }
  /// A failure that did not end the operation.
  virtual void problem(const Failure& failure) = 0;

 protected:
  ChangedSink() = default;
  // Sinks live on the stack of the run and are never deleted through this
  // interface; a virtual destructor would pull in the C++ runtime.
  ~ChangedSink() = default;
  ChangedSink(const ChangedSink&) = delete;
  ChangedSink& operator=(const ChangedSink&) = delete;
  ChangedSink(ChangedSink&&) = delete;
  ChangedSink& operator=(ChangedSink&&) = delete;
};
