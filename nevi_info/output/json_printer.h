#pragma once

#include <json-c/json.h>

#include <cstdio>

#include "nevi_info/identity/identity.h"
#include "nevi_info/output/printer.h"

/// Everything one run found, as one JSON document on `out`, written by
/// `finish` whatever happened: what was read before a failure stays in it,
/// and the failure is its "error" member. The members are described by
/// nevi_info.schema.json; their names are stable.
class JsonPrinter final : public Printer {
 public:
  /// `operation` names what the run does ("list", "lookup", "find",
  /// "category_index", "category", "check", "version"); `query` is the name
  /// or word it was given, or null.
  JsonPrinter(std::FILE* out, std::FILE* err, const char* operation, Level level, const char* query,
              const LibraryIdentity& identity);
  ~JsonPrinter();
  JsonPrinter(const JsonPrinter&) = delete;
  JsonPrinter& operator=(const JsonPrinter&) = delete;

  void listingHeading() override {}
  void variable(const VariableRecord& record) override;
  void categoryIndexHeading() override {}
  void categoryName(const CategoryInfo& info) override;
  void categoryFrame(const CategoryInfo& info) override;
  void notFound(const char* kind, const char* name, int rc,
                const Suggestions* suggestions) override;
  void noMatch(const char* word, int above, const char* option) override;
  void failure(const char* call, int rc) override;
  void setting(const SettingReport& report) override;
  void settingsSummary(const SettingCounts& counts) override;
  void version(const char* libraryVersion, int major, int minor) override;
  bool needsValues() const override { return true; }
  bool needsMembership() const override { return true; }
  void useMembership(const Membership& membership) override;
  std::FILE* diagnostics() override { return err_; }
  int finish(int rc) override;

 private:
  void setError(const char* message, const char* call, int rc, json_object* suggestions);
  void addCategory(const CategoryInfo& info);

  std::FILE* out_;
  std::FILE* err_;
  json_object* document_;
  json_object* variables_;
  json_object* categories_;
  json_object* settings_;
  const Membership* membership_ = nullptr;
  int firstFailure_ = 0;
};
