#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nevi_info/categories/categories.h"
#include "nevi_info/cli/options.h"
#include "nevi_info/markup/tags.h"
#include "nevi_info/variables/listing.h"

namespace {

bool equals(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// Exactly "1" shows hidden variables; "01", "1 " or an empty value do not.
void applyEnvironment(InfoOptions* options) {
  const char* value = std::getenv("NEVI_INFO_SHOW_HIDDEN");
  if (value != nullptr && equals(value, "1")) options->verbosityLevel = LEVEL_HIDDEN;
}

int dispatch(const InfoOptions& options) {
  if (equals(options.categoryName, "categories")) return listCategories(stdout);
  if (!equals(options.categoryName, "none")) {
    const int rc =
        showCategory(stdout, options.categoryName, options.outputFormat, options.verbosityLevel);
    if (rc != 0) std::printf("Didn't find \"%s\" category\n", options.categoryName);
    return rc;
  }
  if (!equals(options.variableName, "none")) {
    const int rc = showVariable(stdout, options.variableName, options.verbosityLevel);
    if (rc != 0) std::printf("Didn't find \"%s\" variable\n", options.variableName);
    return rc;
  }
  return listVariables(stdout, options.outputFormat, options.verbosityLevel);
}

}  // namespace

int runInfo(int argc, const char* const* argv) {
  InfoOptions options;
  const int rc = parseArguments(argc, argv, &options);
  if (rc != 0 || options.showHelp) {
    printUsage();
    return rc;
  }
  applyEnvironment(&options);
  return dispatch(options);
}
