#pragma once

#include "nevi_info/output/text_printer.h"

/// One "NAME = VALUE" line per variable, with the value the library holds
/// now; everything else (the category frame, the not-found lines) as the
/// text formats print it. A value that cannot be read shows as
/// "(unreadable)" with the failed call on the diagnostics stream, and the
/// run ends with the first such failure once the walk is over.
class ValuesPrinter final : public TextPrinter {
 public:
  ValuesPrinter(std::FILE* out, std::FILE* err);

  void listingHeading() override {}
  void variable(const VariableRecord& record) override;
  bool needsValues() const override { return true; }
  int finish(int rc) override { return rc != 0 ? rc : firstFailure_; }

 private:
  int firstFailure_ = 0;
};

/// Reports on `err` what kept a value from being read or named, if anything.
/// Returns the failure's code, or 0.
int reportValueFailure(std::FILE* err, const VariableValue& value);
