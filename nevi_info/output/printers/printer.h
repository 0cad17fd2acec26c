#pragma once

#include <cstdio>

#include "nevi_info/base/error/failure.h"
#include "nevi_info/base/suggest/suggest.h"
#include "nevi_info/library/mpit/records.h"
#include "nevi_info/model/check_model/changed_model.h"
#include "nevi_info/model/check_model/check_model.h"
#include "nevi_info/model/membership/membership.h"
#include "nevi_info/model/ranks_model/report.h"
#include "nevi_info/model/variables/identity.h"
#include "nevi_info/model/variables/objects.h"
#include "nevi_info/model/variables/record.h"

/// The status's word, as the check prints it.
const char* settingStatusWord(SettingStatus status);

/// The source's word: "environment", "launcher", or the file's FILE:LINE.
const char* settingSourceText(const SettingReport& report);

/// What a printer needs read for it beyond each variable's information.
struct PrinterNeeds {
  bool datatypes = false;     // the text of each variable's datatype
  bool values = false;        // each variable's current value
  bool enumerations = false;  // each variable's enumeration and its items
  bool defaults = false;      // the value of each variable's Default tag
  bool membership = false;    // which categories list which variables (useMembership),
                              // and each variable's categories
};

/// What the views hand their findings to. A view decides what to walk (the
/// listing, a lookup, a category's members, the category index) and which
/// variables the current level shows; a printer decides only how each thing
/// looks, and never asks the library itself. Each output mode is one
/// printer; the run picks one. Each operation's records must be written
/// (a printer that forgets one does not build); headings and summaries a
/// format has no use for are left out. The check and -changed report
/// through their own rooms' sinks, which every printer is.
class Printer : public CheckSink, public ChangedSink {
 public:
  /// What the views read for this printer.
  virtual PrinterNeeds needs() const { return {}; }
  /// The membership read for this operation, when `needs` asks for it;
  /// valid until the operation ends.
  virtual void useMembership(const Membership& membership) { (void)membership; }

  /// The listing: before its variables, even when there are none.
  virtual void listingHeading() {}
  /// One variable a variable view shows (listing, lookup, search, category
  /// view), read as `needs` asked.
  virtual void variable(const VariableRecord& record) = 0;

  /// The category index: its heading when there are categories, then one
  /// entry per category, in index order.
  virtual void categoryIndexHeading() {}
  virtual void categoryEntry(const CategoryInfo& info) = 0;
  /// The category view: the category, before its member variables.
  virtual void categoryFrame(const CategoryInfo& info) = 0;

  /// The versions of the library and of the standard it implements.
  virtual void version(const LibraryIdentity& identity) { (void)identity; }

  /// The performance variables: the heading when all of them are listed,
  /// then one entry each.
  virtual void performanceVariablesHeading() {}
  virtual void performanceVariable(const PerformanceVariableRecord& record) = 0;
  /// The event types: the heading when all of them are listed, one entry
  /// each, then the sources' heading when there are any, one entry each.
  virtual void eventsHeading() {}
  virtual void event(const EventRecord& record) = 0;
  virtual void sourcesHeading() {}
  virtual void source(const SourceRecord& record) = 0;
  /// The library declares none of what the operation lists (for events: no
  /// event type and no source).
  virtual void noneDeclared() {}
  /// The library has no event calls at all: it implements MPI `major`.`minor`.
  virtual void eventsMissing(int major, int minor) = 0;
  /// The job-wide comparison, on the job's first process; valid until the
  /// run finishes.
  virtual void ranks(const JobReport& report) = 0;

  /// A snapshot: a variable whose value read differently when read twice.
  virtual void unstableValue(const char* name) { (void)name; }

  /// A failure that did not end the operation (a length the library
  /// misreported, a setting's variable that could not be read).
  void problem(const Failure& failure) override = 0;

  /// Called once when the operation is over, with what ended it (kind NONE
  /// when it succeeded) and, for a name not found, the close names, or null.
  /// Returns the run's exit status.
  virtual int finish(const Failure& failure, const Suggestions* suggestions) = 0;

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
