#pragma once

#include <cstdio>

#include "nevi_info/output/printers/printer.h"
#include "nevi_info/output/printers/request.h"

/// The program's plain-text output: the short table, list and full entries,
/// the category index and view, the check and the versions, and the
/// not-found lines on `out`; failures on `err`. The request's mode chooses
/// the variables' format; a lookup shows its match as a full entry.
class TextPrinter : public Printer {
 public:
  TextPrinter(std::FILE* out, std::FILE* err, const Request& request);

  PrinterNeeds needs() const override { return {.datatypes = true}; }
  void listingHeading() override;
  void variable(const VariableRecord& record) override;
  void categoryIndexHeading() override;
  void categoryEntry(const CategoryInfo& info) override;
  void categoryFrame(const CategoryInfo& info) override;
  void setting(const SettingReport& report) override;
  void settingsSummary(const SettingCounts& counts) override;
  void changedVariable(const ChangedReport& report) override;
  void settingNotShown(const NotShownReport& report) override;
  void changedSummary(int count, int notShown) override;
  void version(const LibraryIdentity& identity) override;
  void performanceVariablesHeading() override;
  void performanceVariable(const PerformanceVariableRecord& record) override;
  void eventsHeading() override;
  void event(const EventRecord& record) override;
  void sourcesHeading() override;
  void source(const SourceRecord& record) override;
  void noneDeclared() override;
  void eventsMissing(int major, int minor) override;
  void ranks(const JobReport& report) override;
  void problem(const Failure& failure) override;
  int finish(const Failure& failure, const Suggestions* suggestions) override;

 protected:
  std::FILE* out() const { return out_; }
  std::FILE* err() const { return err_; }

 private:
  bool settingLine(const SettingReport& report);

  std::FILE* out_;
  std::FILE* err_;
  const Request& request_;
  OutputMode format_;
  bool eventsShown_ = false;  // the event types' heading was printed
};
