#pragma once

#include <cstdio>

#include "nevi_info/output/printer.h"

/// The three text formats of the variable views.
enum class TextFormat { SHORT, LIST, FULL };

/// The program's plain-text output: the short table, list and full entries,
/// the category index and view, and the not-found lines on `out`; failures
/// on `err`.
class TextPrinter : public Printer {
 public:
  TextPrinter(std::FILE* out, std::FILE* err, TextFormat format);

  void listingHeading() override;
  void variable(const VariableRecord& record) override;
  void categoryIndexHeading() override;
  void categoryName(const CategoryInfo& info) override;
  void categoryFrame(const CategoryInfo& info) override;
  void notFound(const char* kind, const char* name, int rc,
                const Suggestions* suggestions) override;
  void noMatch(const char* word, int above, const char* option) override;
  void setting(const SettingReport& report) override;
  void settingsSummary(const SettingCounts& counts) override;
  void version(const char* libraryVersion, int major, int minor) override;
  void failure(const char* call, int rc) override;
  std::FILE* diagnostics() override { return err_; }

 protected:
  std::FILE* out() const { return out_; }
  std::FILE* err() const { return err_; }

 private:
  std::FILE* out_;
  std::FILE* err_;
  TextFormat format_;
};
