#pragma once

// How a comparison of snapshots is told: as text for a person reading top
// down, or as one JSON document. A printer is handed complete findings and
// never reads a file or the library.

#include <cstdio>

#include "nevi_info/model/compare/compare.h"
#include "nevi_info/model/compare/many.h"
#include "nevi_info/base/error/failure.h"
#include "nevi_info/model/snapshot/snapshot.h"

class ComparisonPrinter {
 public:
  /// Two snapshots compared; `olderName` and `newerName` say where each
  /// came from (a file, or "now" for the library this program runs against).
  virtual void pair(const Comparison& comparison, const char* olderName, const char* newerName) = 0;
  /// Three or more snapshots: their groups and every field that differs.
  virtual void many(const Collection& collection, const Array<Spread>& spreads) = 0;
  /// A snapshot that could not be read (a SNAPSHOT failure, or memory that
  /// ran out): said as writeFailure words it.
  virtual void unreadable(const Failure& failure) = 0;
  /// Ends the report with the run's exit status, which is returned.
  virtual int finish(int status) = 0;

 protected:
  ComparisonPrinter() = default;
  ~ComparisonPrinter() = default;
  ComparisonPrinter(const ComparisonPrinter&) = delete;
  ComparisonPrinter& operator=(const ComparisonPrinter&) = delete;
  ComparisonPrinter(ComparisonPrinter&&) = delete;
  ComparisonPrinter& operator=(ComparisonPrinter&&) = delete;
};

/// The text report; `full` (-a) lays out the descriptions that changed as
/// full entries do.
class TextComparisonPrinter final : public ComparisonPrinter {
 public:
  TextComparisonPrinter(std::FILE* out, std::FILE* err, bool full)
      : out_(out), err_(err), full_(full) {}
  void pair(const Comparison& comparison, const char* olderName, const char* newerName) override;
  void many(const Collection& collection, const Array<Spread>& spreads) override;
  void unreadable(const Failure& failure) override;
  int finish(int status) override { return status; }

 private:
  std::FILE* out_;
  std::FILE* err_;
  bool full_;
};

/// The comparison as one JSON document on `out`, described by the schema
/// (its "comparison" member).
class JsonComparisonPrinter final : public ComparisonPrinter {
 public:
  explicit JsonComparisonPrinter(std::FILE* out) : out_(out) {}
  void pair(const Comparison& comparison, const char* olderName, const char* newerName) override;
  void many(const Collection& collection, const Array<Spread>& spreads) override;
  void unreadable(const Failure& failure) override;
  int finish(int status) override;

 private:
  std::FILE* out_;
  const Comparison* pair_ = nullptr;
  const char* names_[2] = {};
  const Collection* collection_ = nullptr;
  const Array<Spread>* spreads_ = nullptr;
  bool unreadable_ = false;
  // The failure's sentence, written when it is handed over: what it points
  // to need not outlive that call.
  char message_[sizeof(SnapshotError::message) + 4096] = {};
};

/// The exit status of a comparison: 0 when the snapshots agree, 1 when they
/// differ (in what was `narrowed` to, when it was), 255 when a narrowing
/// selected nothing.
int comparisonStatus(const Comparison& comparison);
int spreadStatus(const Collection& collection, const Array<Spread>& spreads, bool narrowed);
