#include "nevi_info/operations/views/scope.h"

OperationScope::OperationScope(Printer& printer, bool variableNames)
    : session_(CrashNotice::SAY), membership_() {
  if (!printer.needs().membership) return;
  // A failure is kept in the membership, whose printer reports it.
  (void)readMembership(&membership_, variableNames);
  read_ = true;
  printer.useMembership(membership_);
}

OperationScope::~OperationScope() { releaseMembership(&membership_); }
