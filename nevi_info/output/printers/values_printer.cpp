/*
 * Writes one line per variable with its value and remembers the first value that could not be
 * read. A failed value does not stop the walk: variable reports it at once, and finish turns the
 * remembered failure into the exit status if nothing else ended the run.
 */
#include "nevi_info/output/printers/values_printer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr char BETWEEN[] = " = ";

// What "%s = %s\n" writes. A listing has a line for every variable, so a
// line that fits goes out in one write, without a format to interpret.
void printLine(std::FILE* stream, const char* name, const char* value) {
  char line[NAME_BUFFER_SIZE + 256];
  const std::size_t nameLength = std::strlen(name);
  const std::size_t valueLength = std::strlen(value);
  // The size of BETWEEN includes its null, and that extra byte stands for the newline, so the sum
  // is the exact line length: "shown" with a 5-character value needs 5 + 4 + 5 = 14 bytes.
  if (nameLength + sizeof BETWEEN + valueLength > sizeof line) {
    std::fputs(name, stream);
    std::fputs(BETWEEN, stream);
    std::fputs(value, stream);
    std::fputc('\n', stream);
    return;
  }
  char* at = std::copy_n(name, nameLength, line);
  // Leaves out the null, which would otherwise end up inside the line.
  at = std::copy_n(BETWEEN, sizeof BETWEEN - 1, at);
  at = std::copy_n(value, valueLength, at);
  *at++ = '\n';
  std::fwrite(line, 1, static_cast<std::size_t>(at - line), stream);
}

}  // namespace

ValuesPrinter::ValuesPrinter(std::FILE* out, std::FILE* err, const Request& request)
    : TextPrinter(out, err, request) {}

void ValuesPrinter::variable(const VariableRecord& record) {
  char buffer[VALUE_TEXT_BUFFER_SIZE];
  printLine(out(), record.shownName, valueText(record, buffer));
  if (!record.value.failure) return;
  problem(record.value.failure);
  // Later failures are still reported but must not replace the first, which decides the status.
  if (!firstFailure_) firstFailure_ = record.value.failure;
}

int ValuesPrinter::finish(const Failure& failure, const Suggestions* suggestions) {
  const int status = TextPrinter::finish(failure, suggestions);
  return status != 0 ? status : exitStatus(firstFailure_);
}
