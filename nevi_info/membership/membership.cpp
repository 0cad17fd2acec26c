/*
 * Reads the library's categories through the MPI tool interface into one Membership, and answers
 * which categories list a given variable. readMembership counts the variables first, because each
 * category's counts are checked against that number, then reads the categories and last builds the
 * index that categoriesOf looks up. A step that fails notes its call and code in the Membership
 * and returns non-zero. What was read until then stays there, and releaseMembership has to free it
 * in either case.
 */
#include "nevi_info/membership/membership.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "nevi_info/mpit/mpit.h"

namespace {

// Hands `rc` back so that a caller can note the failure and return in one statement. The callers
// pass -1 where no MPI call gave a code: a failed allocation or an impossible count.
int failed(Membership* membership, const char* call, int rc) {
  membership->failedCall = call;
  membership->rc = rc;
  return rc;
}

// An index array of `count` entries, filled with -1 so that entries the
// library leaves unwritten name nothing.
int* indexArray(int count) {
  // At least one entry is asked for, since malloc may return null for size 0 and the callers take
  // null as a failed allocation.
  int* array =
      static_cast<int*>(std::malloc(static_cast<size_t>(std::max(count, 1)) * sizeof(int)));
  if (array != nullptr) std::fill_n(array, count, -1);
  return array;
}

int readOneCategory(Membership* membership, int index) {
  CategoryInfo info;
  if (const int rc = readCategory(index, &info); rc != 0) {
    return failed(membership, "MPI_T_category_get_info", rc);
  }
  CategoryRecord& record = membership->categories[index];
  // The record starts zeroed by calloc, so after a return halfway its unset pointers are null and
  // releaseMembership can free them all.
  record.name = strdup(info.name);
  record.description = strdup(info.description);
  if (record.name == nullptr || record.description == nullptr) {
    return failed(membership, "malloc", -1);
  }
  // The count is checked before it sizes an array: with 10 variables, 10 passes and 11 or -1 is
  // refused. `impossible` tells this apart from a call that failed.
  if (info.numCvars < 0 || info.numCvars > membership->variableCount) {
    membership->impossible = "variables";
    membership->impossibleCount = info.numCvars;
    return failed(membership, "MPI_T_category_get_info", -1);
  }
  if (info.numSubcategories < 0 || info.numSubcategories > membership->categoryCount) {
    membership->impossible = "sub-categories";
    membership->impossibleCount = info.numSubcategories;
    return failed(membership, "MPI_T_category_get_info", -1);
  }
  record.variables = indexArray(info.numCvars);
  record.subcategories = indexArray(info.numSubcategories);
  if (record.variables == nullptr || record.subcategories == nullptr) {
    return failed(membership, "malloc", -1);
  }
  if (info.numCvars > 0) {
    if (const int rc = readCategoryVariables(index, info.numCvars, record.variables); rc != 0) {
      return failed(membership, "MPI_T_category_get_cvars", rc);
    }
    // Set only after the read succeeded, so that invert never walks the entries of a failed one.
    record.variableCount = info.numCvars;
  }
  if (info.numSubcategories > 0) {
    if (const int rc =
            readCategorySubcategories(index, info.numSubcategories, record.subcategories);
        rc != 0) {
      return failed(membership, "MPI_T_category_get_categories", rc);
    }
    record.subcategoryCount = info.numSubcategories;
  }
  return 0;
}

int readVariableNames(Membership* membership) {
  // The extra entry keeps the size above zero when there are no variables, and the null entries
  // let a half-filled array be released.
  membership->variableNames = static_cast<char**>(
      std::calloc(static_cast<size_t>(membership->variableCount) + 1, sizeof(char*)));
  if (membership->variableNames == nullptr) return failed(membership, "malloc", -1);
  VariableInfo info;
  for (int index = 0; index < membership->variableCount; ++index) {
    if (const int rc = readVariable(index, &info); rc != 0) {
      return failed(membership, "MPI_T_cvar_get_info", rc);
    }
    membership->variableNames[index] = strdup(info.name);
    if (membership->variableNames[index] == nullptr) return failed(membership, "malloc", -1);
  }
  return 0;
}

// Groups the categories by the variables they list, so that each variable
// finds its categories without another walk.
int invert(Membership* membership) {
  const int variables = membership->variableCount;
  // Counts are stored two places up. After the sums first[v + 1] is where v's group starts, and
  // filling moves it to the group's end, which is where v + 1 starts. With category 0 listing
  // variables 0 and 1, and category 1 listing 1, the counts 0 0 1 2 sum to 0 0 1 3 and end as 0 1
  // 3 3 over the categories 0 0 1.
  membership->firstOfVariable =
      static_cast<int*>(std::calloc(static_cast<size_t>(variables) + 2, sizeof(int)));
  size_t total = 0;
  for (int c = 0; c < membership->categoryCount; ++c) {
    total += membership->categories[c].variableCount;
  }
  membership->categoriesOfVariable = static_cast<int*>(std::malloc((total + 1) * sizeof(int)));
  if (membership->firstOfVariable == nullptr || membership->categoriesOfVariable == nullptr) {
    return failed(membership, "malloc", -1);
  }
  int* first = membership->firstOfVariable;
  for (int c = 0; c < membership->categoryCount; ++c) {
    const CategoryRecord& record = membership->categories[c];
    for (int i = 0; i < record.variableCount; ++i) {
      const int v = record.variables[i];
      // Skips the -1 of unwritten entries and indices past the variables. The filling loop must
      // make the same test, or groups would run into each other.
      if (v >= 0 && v < variables) ++first[v + 2];
    }
  }
  for (int v = 0; v < variables; ++v) first[v + 2] += first[v + 1];
  for (int c = 0; c < membership->categoryCount; ++c) {
    const CategoryRecord& record = membership->categories[c];
    for (int i = 0; i < record.variableCount; ++i) {
      const int v = record.variables[i];
      // Categories are walked in rising order, so each variable's group rises too.
      if (v >= 0 && v < variables) membership->categoriesOfVariable[first[v + 1]++] = c;
    }
  }
  return 0;
}

}  // namespace

int readMembership(Membership* membership, bool variableNames) {
  // Earlier contents are overwritten, not freed, so a filled Membership has to be released before
  // it is read again.
  std::memset(membership, 0, sizeof *membership);
  int variables = 0;
  if (const int rc = countVariables(&variables); rc != 0) {
    return failed(membership, "MPI_T_cvar_get_num", rc);
  }
  membership->variableCount = std::max(variables, 0);
  if (variableNames) {
    if (const int rc = readVariableNames(membership); rc != 0) return rc;
  }
  int categories = 0;
  if (const int rc = countCategories(&categories); rc != 0) {
    return failed(membership, "MPI_T_category_get_num", rc);
  }
  categories = std::max(categories, 0);
  membership->categories = static_cast<CategoryRecord*>(
      std::calloc(static_cast<size_t>(categories) + 1, sizeof(CategoryRecord)));
  if (membership->categories == nullptr) return failed(membership, "malloc", -1);
  // Set before the loop because readOneCategory checks sub-category counts against it.
  membership->categoryCount = categories;
  for (int index = 0; index < categories; ++index) {
    if (const int rc = readOneCategory(membership, index); rc != 0) {
      // The failed category is counted in, so that its partly filled record is released. The index
      // is still built over what was read, and the read's own code is returned.
      membership->categoryCount = index + 1;
      invert(membership);
      return rc;
    }
  }
  return invert(membership);
}

void releaseMembership(Membership* membership) {
  for (int c = 0; c < membership->categoryCount; ++c) {
    CategoryRecord& record = membership->categories[c];
    std::free(record.name);
    std::free(record.description);
    std::free(record.variables);
    std::free(record.subcategories);
  }
  std::free(membership->categories);
  if (membership->variableNames != nullptr) {
    for (int v = 0; v < membership->variableCount; ++v) std::free(membership->variableNames[v]);
    std::free(membership->variableNames);
  }
  std::free(membership->firstOfVariable);
  std::free(membership->categoriesOfVariable);
  // Null pointers and zero counts mean that a second release frees nothing.
  std::memset(membership, 0, sizeof *membership);
}

// The result points into the Membership's own array, so it lasts until releaseMembership. A
// variable's group is the stretch between its start and the next variable's start: with starts 0 1
// 3, variable 1 has 2 entries from place 1.
const int* categoriesOf(const Membership& membership, int index, int* count) {
  *count = 0;
  if (membership.firstOfVariable == nullptr || index < 0 || index >= membership.variableCount) {
    return nullptr;
  }
  const int first = membership.firstOfVariable[index];
  *count = membership.firstOfVariable[index + 1] - first;
  return membership.categoriesOfVariable + first;
}
