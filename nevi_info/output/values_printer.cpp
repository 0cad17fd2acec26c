/*
 * Writes each variable's name and value as a line, reports an unreadable value right after it, and
 * lets the walk go on.
 */
#include "nevi_info/output/values_printer.h"

ValuesPrinter::ValuesPrinter(std::FILE* out, std::FILE* err, const Request& request)
    : TextPrinter(out, err, request) {}

void ValuesPrinter::variable(const VariableRecord& record) {
  // What "%s = " writes, without a format to interpret on every line.
  std::fputs(record.shownName, out());
  std::fputs(" = ", out());
  printValue(out(), record);
  std::fputc('\n', out());
  if (!record.value.failure) return;
  problem(record.value.failure);
  // Keeps the first failure only; finish uses it when the run has no other non-zero status.
  if (!firstFailure_) firstFailure_ = record.value.failure;
}

int ValuesPrinter::finish(const Failure& failure, const Suggestions* suggestions) {
  const int status = TextPrinter::finish(failure, suggestions);
  return status != 0 ? status : exitStatus(firstFailure_);
}
