#include "nevi_info/operations/views/categories.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "nevi_info/base/memory/owned.h"
#include "nevi_info/library/mpit/mpit.h"
#include "nevi_info/operations/views/listing.h"
#include "nevi_info/operations/views/scope.h"

namespace {

using IndexArray = Owned<int[]>;

// A category cannot hold more variables than the library declares; a count
// beyond that (or a negative one) is a library fault that must end the view
// as a failure, not as an allocation of gigabytes or a crash.
Failure allocateMembers(int count, IndexArray* members) {
  int declared = 0;
  if (Failure failure = countVariables(&declared)) return failure;
  if (count < 0 || count > declared) {
    Failure failure = impossibleCount("MPI_T_category_get_info", "number of variables", count);
    failure.subject = "Category";
    return failure;
  }
  members->reset(static_cast<int*>(std::malloc(static_cast<size_t>(count) * sizeof(int))));
  if (count > 0 && *members == nullptr) {
    Failure failure = makeFailure(FailureKind::NO_MEMORY, "the index array", count);
    failure.subject = "variables";
    return failure;
  }
  // Entries the library leaves unwritten (it reported more members than it
  // returns) must fail as invalid indices, not show variable 0 again.
  std::fill_n(members->get(), count, -1);
  return Failure();
}

Failure showMembers(const VariableOutput& output, int categoryIndex, int count, Level level) {
  Printer& printer = output.printer;
  IndexArray members;
  if (Failure failure = allocateMembers(count, &members)) {
    if (failure.kind == FailureKind::CALL) return failure;
    // The members are not there to show: the fault is said, and the
    // category is not found.
    printer.problem(failure);
    return makeFailure(FailureKind::NOT_FOUND);
  }
  if (Failure failure = readCategoryVariables(categoryIndex, count, members.get())) {
    return failure;
  }
  for (int i = 0; i < count; ++i) {
    if (Failure failure = printVariable(output, members[i], level)) return failure;
  }
  return Failure();
}

// Only names are wanted: a category the library refuses is passed over.
void suggestCategories(const char* name, Suggestions* suggestions) {
  int count = 0;
  if (countCategories(&count)) return;
  CategoryInfo info;
  for (int index = 0; index < count; ++index) {
    if (!readCategory(index, &info)) considerName(suggestions, info.name);
  }
  (void)name;
}

// A name length the library reported that is not the name's length plus
// its NUL is a library fault worth saying, though the name itself is used.
void checkNameLength(Printer& printer, const CategoryInfo& info) {
  const int expected = static_cast<int>(std::strlen(info.name)) + 1;
  if (info.nameLen != expected) printer.problem(wrongLength("nameLen", info.nameLen, expected));
}

// A category view that a failure ended shows that the category was not
// found, with the failure's code.
Failure notFound(const Failure& failed) {
  Failure failure = failed;
  failure.kind = FailureKind::NOT_FOUND;
  return failure;
}

}  // namespace

Failure listCategories(Printer& printer) {
  OperationScope scope(printer, true);
  int count = 0;
  if (Failure failure = countCategories(&count)) return failure;
  if (count > 0) printer.categoryIndexHeading();
  CategoryInfo info;
  for (int index = 0; index < count; ++index) {
    if (Failure failure = readCategory(index, &info)) return failure;
    checkNameLength(printer, info);
    printer.categoryEntry(info);
  }
  return Failure();
}

Failure showCategory(Printer& printer, const char* name, Level level, Suggestions* suggestions) {
  OperationScope scope(printer, true);
  startSuggestions(suggestions, name);
  int index = 0;
  if (Failure failure = findCategory(name, &index)) {
    if (failure.code == MPI_T_ERR_INVALID_NAME) suggestCategories(name, suggestions);
    return notFound(failure);
  }
  CategoryInfo info;
  if (Failure failure = readCategory(index, &info)) return notFound(failure);
  checkNameLength(printer, info);
  printer.categoryFrame(info);
  // A negative count is a library fault and fails in showMembers.
  if (info.numCvars != 0) {
    const VariableOutput output{printer, printer.needs(), scope.membership()};
    if (Failure failure = showMembers(output, index, info.numCvars, level)) {
      return notFound(failure);
    }
  }
  return Failure();
}
