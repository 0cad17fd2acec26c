#include "nevi_info/cli/run.h"

#include <unistd.h>

#include <cstdlib>

#include "nevi_info/categories/categories.h"
#include "nevi_info/check/check.h"
#include "nevi_info/cli/options.h"
#include "nevi_info/identity/identity.h"
#include "nevi_info/output/json_printer.h"
#include "nevi_info/output/text_printer.h"
#include "nevi_info/output/values_printer.h"
#include "nevi_info/suggest/suggest.h"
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

bool isLookup(const InfoOptions& options) {
  return equals(options.categoryName, "none") && !equals(options.variableName, "none");
}

int runOperation(const InfoOptions& options, Printer& printer) {
  if (options.showVersion != 0) return showVersion(printer);
  if (options.checkEnvironment != 0) return checkEnvironment(printer, environ);
  if (equals(options.categoryName, "categories")) return listCategories(printer);
  Suggestions suggestions{};
  if (!equals(options.categoryName, "none")) {
    const int rc =
        showCategory(printer, options.categoryName, options.verbosityLevel, &suggestions);
    if (rc != 0) printer.notFound("category", options.categoryName, rc, &suggestions);
    return rc;
  }
  if (isLookup(options)) {
    const int rc =
        showVariable(printer, options.variableName, options.verbosityLevel, &suggestions);
    if (rc != 0) {
      printer.notFound("variable", options.variableName, rc, rc == -1 ? &suggestions : nullptr);
    }
    return rc;
  }
  if (!equals(options.searchWord, "none")) {
    return findVariables(printer, options.searchWord, options.verbosityLevel);
  }
  return listVariables(printer, options.verbosityLevel);
}

// What the run does, as the JSON document names it, and what it was given.
const char* operationName(const InfoOptions& options, const char** query) {
  *query = nullptr;
  if (options.showVersion != 0) return "version";
  if (options.checkEnvironment != 0) return "check";
  if (equals(options.categoryName, "categories")) return "category_index";
  if (!equals(options.categoryName, "none")) {
    *query = options.categoryName;
    return "category";
  }
  if (isLookup(options)) {
    *query = options.variableName;
    return "lookup";
  }
  if (!equals(options.searchWord, "none")) {
    *query = options.searchWord;
    return "find";
  }
  return "list";
}

// The one place that chooses how the run's findings are printed. A lookup
// prints its match as a full entry unless values were asked for.
int dispatch(const InfoOptions& options, std::FILE* out, std::FILE* err) {
  if (options.jsonOutput != 0) {
    LibraryIdentity identity;
    readIdentity(&identity);
    const char* query = nullptr;
    const char* operation = operationName(options, &query);
    JsonPrinter printer(out, err, operation, options.verbosityLevel, query, identity);
    return printer.finish(runOperation(options, printer));
  }
  if (equals(options.outputFormat, "values")) {
    ValuesPrinter printer(out, err);
    return printer.finish(runOperation(options, printer));
  }
  TextPrinter printer(out, err,
                      isLookup(options) ? TextFormat::FULL : textFormat(options.outputFormat));
  return printer.finish(runOperation(options, printer));
}

}  // namespace

int runInfo(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  InfoOptions options;
  const int rc = parseArguments(argc, argv, &options, err);
  if (rc != 0 || options.showHelp != 0) {
    printUsage(err);
    return rc;
  }
  applyEnvironment(&options);
  return dispatch(options, out, err);
}
