#include "nevi_info/cli/run.h"

#include <cstdlib>

#include "nevi_info/categories/categories.h"
#include "nevi_info/cli/options.h"
#include "nevi_info/output/text_printer.h"
#include "nevi_info/variables/listing.h"

namespace {

// Exactly "1" shows hidden variables; "01", "1 " or an empty value do not.
void applyEnvironment(InfoOptions* options) {
  const char* value = std::getenv("NEVI_INFO_SHOW_HIDDEN");
  if (value != nullptr && equals(value, "1")) options->verbosityLevel = LEVEL_HIDDEN;
}

TextFormat textFormat(const char* format) {
  if (equals(format, "full")) return TextFormat::FULL;
  if (equals(format, "list")) return TextFormat::LIST;
  return TextFormat::SHORT;
}

int runOperation(const InfoOptions& options, Printer& printer) {
  if (equals(options.categoryName, "categories")) return listCategories(printer);
  if (!equals(options.categoryName, "none")) {
    const int rc = showCategory(printer, options.categoryName, options.verbosityLevel);
    if (rc != 0) printer.notFound("category", options.categoryName);
    return rc;
  }
  if (!equals(options.variableName, "none")) {
    const int rc = showVariable(printer, options.variableName, options.verbosityLevel);
    if (rc != 0) printer.notFound("variable", options.variableName);
    return rc;
  }
  return listVariables(printer, options.verbosityLevel);
}

// The one place that chooses how the run's findings are printed. A lookup
// always prints its match as a full entry.
int dispatch(const InfoOptions& options, std::FILE* out, std::FILE* err) {
  const bool lookup = equals(options.categoryName, "none") && !equals(options.variableName, "none");
  TextPrinter printer(out, err, lookup ? TextFormat::FULL : textFormat(options.outputFormat));
  return printer.finish(runOperation(options, printer));
}

}  // namespace

int runInfo(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  InfoOptions options;
  const int rc = parseArguments(argc, argv, &options, err);
  if (rc != 0 || options.showHelp) {
    printUsage(err);
    return rc;
  }
  applyEnvironment(&options);
  return dispatch(options, out, err);
}
