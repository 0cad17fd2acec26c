#pragma once

#include <cstdio>

#include "nevi_info/model/variables/identity.h"
#include "nevi_info/base/json/json.h"
#include "nevi_info/base/memory/array.h"
#include "nevi_info/output/printers/printer.h"
#include "nevi_info/output/printers/request.h"

/// Everything one run found, as one JSON document on `out`, written as the
/// run goes and closed by `finish` whatever happened: what was read before a
/// failure stays in it, and the failure is its "error" member; problems that
/// did not end the run are its "problems" member as well as lines on the
/// error stream. The members
/// are described by nevi_info.schema.json; their names are stable.
class JsonPrinter final : public Printer {
 public:
  /// A printer whose document `begin` opens, once, before anything else is
  /// handed to it: the identity need not live as long as the printer.
  JsonPrinter(std::FILE* out, std::FILE* err, const Request& request);
  void begin(const LibraryIdentity& identity);
  ~JsonPrinter() = default;
  JsonPrinter(const JsonPrinter&) = delete;
  JsonPrinter& operator=(const JsonPrinter&) = delete;
  JsonPrinter(JsonPrinter&&) = delete;
  JsonPrinter& operator=(JsonPrinter&&) = delete;

  PrinterNeeds needs() const override {
    return {.datatypes = true,
            .values = true,
            .enumerations = true,
            .defaults = true,
            .membership = true};
  }
  void useMembership(const Membership& membership) override;
  void variable(const VariableRecord& record) override;
  void categoryEntry(const CategoryInfo& info) override;
  void categoryFrame(const CategoryInfo& info) override;
  void setting(const SettingReport& report) override;
  void settingsSummary(const SettingCounts& counts) override;
  void performanceVariable(const PerformanceVariableRecord& record) override;
  void event(const EventRecord& record) override;
  void source(const SourceRecord& record) override;
  void eventsMissing(int major, int minor) override;
  void ranks(const JobReport& report) override { ranks_ = &report; }
  void changedVariable(const ChangedReport& report) override;
  void settingNotShown(const NotShownReport& report) override;
  void unstableValue(const char* name) override;
  void problem(const Failure& failure) override;
  int finish(const Failure& failure, const Suggestions* suggestions) override;

 private:
  // The arrays of the document, in the order they are written. The first
  // three are in every document; each of the others belongs to the
  // operation that lists those objects only.
  enum Section {
    CATEGORIES,
    VARIABLES,
    SETTINGS,
    CHANGED,
    NOT_SHOWN,  // after CHANGED, only when some setting could not be shown
    PERFORMANCE_VARIABLES,
    EVENTS,
    SOURCES,
    UNSTABLE,  // a snapshot's last: the values that read differently twice
    SECTION_COUNT
  };

  Section lastSection() const;

  bool written(int section) const;
  bool openSection(Section section);
  // Opens the section's next object with its name and index; false when
  // the section takes no more.
  bool beginEntry(Section section, const char* name, int index);
  void closeSections();
  void keepError(const Failure& failure, const Suggestions* suggestions);
  void addCategory(const CategoryInfo& info);
  void writeEnumeration(const EnumerationItems& enumeration);
  void writeMemberNames(const int* indices, int count, char* const* names, int declared);
  void writeError();
  void writeProblems();

  std::FILE* err_;
  const Request& request_;
  JsonWriter json_;
  const Membership* membership_ = nullptr;
  int openSection_ = -1;
  int nextSection_ = 0;
  // CHANGED, PERFORMANCE_VARIABLES or EVENTS when the operation lists
  // those, UNSTABLE for a snapshot, which has every section, else SETTINGS:
  // the last section every document has.
  Section objectsSection_ = SETTINGS;
  bool eventsMissing_ = false;
  bool notShown_ = false;  // the document has a NOT_SHOWN section
  bool haveSummary_ = false;
  SettingCounts summary_{};
  const JobReport* ranks_ = nullptr;
  Failure error_;              // the document's error: the first failure met
  TextStore problems_;         // each problem's sentence, one after the other
  bool problemsLost_ = false;  // memory ran out for one
  Suggestions errorSuggestions_{};
};
