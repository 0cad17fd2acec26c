#pragma once

#include <cstdio>

#include "nevi_info/membership/membership.h"
#include "nevi_info/mpit/mpit.h"
#include "nevi_info/suggest/suggest.h"
#include "nevi_info/variables/record.h"

/// What the environment check found for one setting.
enum class SettingStatus { OK, IGNORED, UNKNOWN, CONFLICT, UNVERIFIED };

/// One environment entry that sets, or looks meant to set, a variable.
struct SettingReport {
  SettingStatus status;
  const char* name;                // the environment variable
  const char* value;               // its value
  const char* variable;            // the control variable it reaches, or null
  const char* held;                // the library's value as text, or null
  const char* reason;              // why the value could not be judged, or null
  const char* conflictName;        // another setting of the same variable (CONFLICT)
  const char* conflictValue;       // and its value
  const Suggestions* suggestions;  // close variable names (UNKNOWN), or null
  const char* prefix;              // written before each suggested name
};

/// How many settings had each status.
struct SettingCounts {
  int total, ok, ignored, unknown, conflict, unverified;
};

/// What the views hand their findings to. A view decides what to walk (the
/// listing, a lookup, a category's members, the category index) and which
/// variables the current level shows; a printer decides only how each thing
/// looks. Each output format is one printer; `dispatch` picks one per run.
class Printer {
 public:
  /// Before the variables of the listing.
  virtual void listingHeading() = 0;
  /// One variable the view shows. A printer that reads more of the variable
  /// and fails keeps the failure for `finish`: the walk goes on.
  virtual void variable(const VariableRecord& record) = 0;

  /// Before the names of the category index (only when there are categories).
  virtual void categoryIndexHeading() = 0;
  /// One entry of the category index.
  virtual void categoryName(const CategoryInfo& info) = 0;
  /// What the category view shows before its member variables.
  virtual void categoryFrame(const CategoryInfo& info) = 0;

  /// A lookup found nothing, and the run ends with `rc`: `kind` is
  /// "variable" or "category"; `suggestions` holds close names, or is null.
  virtual void notFound(const char* kind, const char* name, int rc,
                        const Suggestions* suggestions) = 0;
  /// A search matched nothing at the current level; `above` variables match
  /// at a higher one, which `option` shows (null when `above` is 0).
  virtual void noMatch(const char* word, int above, const char* option) = 0;

  /// One judged setting of the environment check.
  virtual void setting(const SettingReport& report) = 0;
  /// The end of the environment check.
  virtual void settingsSummary(const SettingCounts& counts) = 0;

  /// The versions of the program, the library and the MPI standard.
  virtual void version(const char* libraryVersion, int major, int minor) = 0;
  /// A tool-interface call failed and ended the walk.
  virtual void failure(const char* call, int rc) = 0;

  /// Whether `variable` needs the record's current value read.
  virtual bool needsValues() const { return false; }
  /// Whether the operation must read which categories list which variables
  /// (with the variables' own names) and hand it over through `useMembership`
  /// before its walk.
  virtual bool needsMembership() const { return false; }
  /// The membership read for this operation; valid until the operation ends.
  virtual void useMembership(const Membership& membership) { (void)membership; }

  /// Where the views write their diagnostics.
  virtual std::FILE* diagnostics() = 0;

  /// Called once when the operation is over, whatever its result; returns the
  /// run's result, which a printer may only keep or make non-zero.
  virtual int finish(int rc) { return rc; }

 protected:
  Printer() = default;
  // Printers live on the stack of the run and are never deleted through
  // this interface; a virtual destructor would pull in the C++ runtime.
  ~Printer() = default;
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;
  Printer(Printer&&) = delete;
  Printer& operator=(Printer&&) = delete;
};
