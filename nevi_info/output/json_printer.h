#pragma once

#include <cstdio>

#include "nevi_info/identity/identity.h"
#include "nevi_info/json/json.h"
#include "nevi_info/output/printer.h"

/// Everything one run found, as one JSON document on `out`, written as the
/// run goes and closed by `finish` whatever happened: what was read before a
/// failure stays in it, and the failure is its "error" member. The members
/// are described by nevi_info.schema.json; their names are stable.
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
  JsonPrinter(JsonPrinter&&) = delete;
  JsonPrinter& operator=(JsonPrinter&&) = delete;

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
  // The arrays of the document, in the order they are written.
  enum Section { CATEGORIES, VARIABLES, SETTINGS, SECTION_COUNT };

  bool openSection(Section section);
  void closeSections();
  void setError(const char* text, const char* call, int rc, const Suggestions* suggestions);
  void addCategory(const CategoryInfo& info);
  void writeEnumeration(MPI_T_enum enumtype);

  std::FILE* err_;
  JsonWriter json_;
  const Membership* membership_ = nullptr;
  int openSection_ = -1;
  int nextSection_ = 0;
  bool haveSummary_ = false;
  SettingCounts summary_{};
  bool haveError_ = false;
  char* errorMessage_ = nullptr;
  const char* errorCall_ = nullptr;
  int errorCode_ = 0;
  Suggestions errorSuggestions_{};
};
