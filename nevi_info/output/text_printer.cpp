/*
 * Prints variables and categories as plain text in one of three formats fixed at construction. A
 * caller prints a heading first and then passes records or categories one by one; no state is kept
 * between calls beyond the two streams and the format. Answers go to the output stream and failed
 * calls to the error stream.
 */
#include "nevi_info/output/text_printer.h"

#include <cstring>

#include "nevi_info/markup/layout.h"
#include "nevi_info/markup/tags.h"
#include "nevi_info/variables/datatypes.h"

namespace {

void printRow(std::FILE* stream, const VariableRecord& record) {
  // The widths 46, 13 and 9 must match those in listingHeading, or the columns no longer line up.
  // They are minimum widths, so a longer name pushes the row out and is not cut.
  std::fprintf(stream, " | %-46s | ", record.shownName);
  printDefault(stream, record.info.description, record.info.descLen);
  std::fprintf(stream, " | %-9s |\n", datatypeName(record.info.datatype));
}

void printHead(std::FILE* stream, const VariableRecord& record) {
  std::fprintf(stream, "%s\n  MPI Datatype:\n    %s\n", record.shownName,
               datatypeName(record.info.datatype));
}

void printLine(std::FILE* stream, char c) {
  // Holds 80 characters and the terminating null.
  char line[81];
  std::memset(line, c, 80);
  line[80] = '\0';
  std::fprintf(stream, "%s\n", line);
}

void printStarLine(std::FILE* stream) { printLine(stream, '*'); }

void printDashLine(std::FILE* stream) { printLine(stream, '-'); }

}  // namespace

TextPrinter::TextPrinter(std::FILE* out, std::FILE* err, TextFormat format)
    : out_(out), err_(err), format_(format) {}

void TextPrinter::listingHeading() {
  // Only the table has columns to name; the other formats start directly with their first entry.
  if (format_ != TextFormat::SHORT) return;
  std::fprintf(out_, " | %-46s | %-13s | %-9s |\n", "NAME", "DEFAULT VALUE", "DATA TYPE");
  std::fputs(" ==============================================================================\n",
             out_);
}

void TextPrinter::variable(const VariableRecord& record) {
  switch (format_) {
    case TextFormat::SHORT:
      // A variable without descriptive text is left out of the table, though the other two formats
      // still show it.
      if (!record.bare) printRow(out_, record);
      break;
    case TextFormat::LIST:
      printHead(out_, record);
      std::fputc('\n', out_);
      break;
    case TextFormat::FULL:
      printHead(out_, record);
      if (!record.bare) {
        // No newline here: printDescription starts the text on a line of its own.
        std::fputs("  Description:", out_);
        printDescription(out_, record.info.description, record.info.descLen);
      }
      break;
  }
}

void TextPrinter::categoryIndexHeading() {
  std::fputs("Tessar MPI Library has following environment variable categories:\n", out_);
}

void TextPrinter::categoryName(const CategoryInfo& info) { std::fprintf(out_, "%s\n", info.name); }

void TextPrinter::categoryFrame(const CategoryInfo& info) {
  printStarLine(out_);
  // A category without variables of its own loses only this title line; the frame and the
  // description are still printed.
  if (info.numCvars > 0) std::fprintf(out_, "\t\tCategory %s\n", info.name);
  printDashLine(out_);
  std::fprintf(out_, "%s\n", info.description);
  printDashLine(out_);
}

void TextPrinter::notFound(const char* kind, const char* name) {
  // The parameters come kind first, but the sentence needs the name first: "category" and "net"
  // give: Didn't find "net" category.
  std::fprintf(out_, "Didn't find \"%s\" %s\n", name, kind);
}

void TextPrinter::failure(const char* call, int rc) {
  std::fprintf(err_, "%s failed with error %d\n", call, rc);
}
