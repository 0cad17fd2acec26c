#include "nevi_info/output/values_printer.h"

ValuesPrinter::ValuesPrinter(std::FILE* out, std::FILE* err)
    : TextPrinter(out, err, TextFormat::LIST) {}

void ValuesPrinter::variable(const VariableRecord& record) {
  std::fprintf(out(), "%s = ", record.shownName);
  printValue(out(), record);
  std::fputc('\n', out());
  const int rc = reportValueFailure(err(), record.value);
  if (firstFailure_ == 0) firstFailure_ = rc;
}

int reportValueFailure(std::FILE* err, const VariableValue& value) {
  if (value.state == ValueState::IMPOSSIBLE) {
    std::fprintf(err, "MPI_T_cvar_handle_alloc reported an impossible count: %d\n", value.count);
    return -1;
  }
  if (value.failedCall == nullptr) return 0;
  std::fprintf(err, "%s failed with error %d\n", value.failedCall, value.rc);
  return value.rc;
}
