#pragma once

#include "nevi_info/model/membership/membership.h"
#include "nevi_info/library/mpit/mpit.h"
#include "nevi_info/output/printers/printer.h"

/// What an operation holds while it runs: the open tool interface and, when
/// its printer asks for it, the categories' membership, read once right
/// after the interface opens and handed to the printer; with
/// `variableNames`, the variables' own names too, for views that list
/// categories with their members.
class OperationScope {
 public:
  OperationScope(Printer& printer, bool variableNames);
  ~OperationScope();
  OperationScope(const OperationScope&) = delete;
  OperationScope& operator=(const OperationScope&) = delete;
  OperationScope(OperationScope&&) = delete;
  OperationScope& operator=(OperationScope&&) = delete;

  /// The membership read for the printer, or null when it needs none.
  const Membership* membership() const { return read_ ? &membership_ : nullptr; }

 private:
  ToolSession session_;
  Membership membership_;
  bool read_ = false;
};
