#pragma once

#include "nevi_info/output/printers/text_printer.h"

/// One "NAME = VALUE" line per variable, with the value the library holds
/// now; everything else (the category frame, the not-found lines) as the
/// text formats print it. A value that cannot be read shows as
/// "(unreadable)" with its failure on the error stream, and the run ends
/// with the first such failure once the walk is over.
class ValuesPrinter final : public TextPrinter {
 public:
  ValuesPrinter(std::FILE* out, std::FILE* err, const Request& request);

  PrinterNeeds needs() const override { return {.values = true}; }
  void listingHeading() override {}
  void variable(const VariableRecord& record) override;
  int finish(const Failure& failure, const Suggestions* suggestions) override;

 private:
  Failure firstFailure_;
};
