/*
 * Reads the membership only for a printer that needs it; zeroing comes first because the
 * destructor releases it regardless.
 */
#include "nevi_info/variables/scope.h"

#include <cstring>

OperationScope::OperationScope(Printer& printer, bool variableNames) {
  std::memset(&membership_, 0, sizeof membership_);
  if (!printer.needsMembership()) return;
  readMembership(&membership_, variableNames);
  printer.useMembership(membership_);
}

OperationScope::~OperationScope() { releaseMembership(&membership_); }
