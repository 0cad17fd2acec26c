#include "nevi_info/categories/categories.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "nevi_info/mpit/mpit.h"
#include "nevi_info/variables/listing.h"
#include "nevi_info/variables/scope.h"

namespace {

struct FreeDeleter {
  void operator()(int* p) const { std::free(p); }
};
using IndexArray = std::unique_ptr<int[], FreeDeleter>;

// A category cannot hold more variables than the library declares; a count
// beyond that (or a negative one) is a library fault that must end the view
// as a failure, not as an allocation of gigabytes or a crash.
int allocateMembers(std::FILE* err, int count, IndexArray* members) {
  int declared = 0;
  if (const int rc = countVariables(&declared); rc != 0) return rc;
  if (count < 0 || count > declared) {
    std::fprintf(err, "Category reports an impossible number of variables: %d\n", count);
    return -1;
  }
  members->reset(static_cast<int*>(std::malloc(static_cast<size_t>(count) * sizeof(int))));
  if (count > 0 && *members == nullptr) {
    std::fprintf(err, "Cannot allocate the index array for %d variables\n", count);
    return -1;
  }
  // Entries the library leaves unwritten (it reported more members than it
  // returns) must fail as invalid indices, not show variable 0 again.
  std::fill_n(members->get(), count, -1);
  return 0;
}

int showMembers(Printer& printer, int categoryIndex, int count, Level level) {
  IndexArray members;
  if (const int rc = allocateMembers(printer.diagnostics(), count, &members); rc != 0) return rc;
  if (const int rc = readCategoryVariables(categoryIndex, count, members.get()); rc != 0) {
    return rc;
  }
  for (int i = 0; i < count; ++i) {
    if (const int rc = printVariable(printer, members[i], level); rc != 0) return rc;
  }
  return 0;
}

// Only names are wanted: a category the library refuses is passed over.
void suggestCategories(const char* name, Suggestions* suggestions) {
  startSuggestions(suggestions, name);
  int count = 0;
  if (countCategories(&count) != 0) return;
  CategoryInfo info;
  for (int index = 0; index < count; ++index) {
    if (readCategory(index, &info) == 0) considerName(suggestions, info.name);
  }
}

}  // namespace

void checkNameLength(std::FILE* err, const char* name, int reportedLength, const char* label) {
  const int expected = static_cast<int>(std::strlen(name)) + 1;
  if (reportedLength != expected) {
    std::fprintf(err, "Incorrect return value for %s = %d, should = %d\n", label, reportedLength,
                 expected);
  }
}

int listCategories(Printer& printer) {
  OperationScope scope(printer, true);
  int count = 0;
  if (const int rc = countCategories(&count); rc != 0) {
    printer.failure("MPI_T_category_get_num", rc);
    return rc;
  }
  if (count > 0) printer.categoryIndexHeading();
  CategoryInfo info;
  for (int index = 0; index < count; ++index) {
    if (const int rc = readCategory(index, &info); rc != 0) {
      printer.failure("MPI_T_category_get_info", rc);
      return rc;
    }
    checkNameLength(printer.diagnostics(), info.name, info.nameLen, "nameLen");
    printer.categoryName(info);
  }
  return 0;
}

int showCategory(Printer& printer, const char* name, Level level, Suggestions* suggestions) {
  OperationScope scope(printer, true);
  int index = 0;
  if (const int rc = findCategory(name, &index); rc != 0) {
    if (rc == MPI_T_ERR_INVALID_NAME && suggestions != nullptr) {
      suggestCategories(name, suggestions);
    }
    return rc;
  }
  CategoryInfo info;
  if (const int rc = readCategory(index, &info); rc != 0) return rc;
  checkNameLength(printer.diagnostics(), info.name, info.nameLen, "nameLen");
  printer.categoryFrame(info);
  // A negative count is a library fault and fails in showMembers.
  if (info.numCvars != 0) return showMembers(printer, index, info.numCvars, level);
  return 0;
}
