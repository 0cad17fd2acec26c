/*
 * Reads the library's categories with the variables and sub-categories each lists, then turns the
 * lists round so that a variable finds its categories directly. When names are asked for, it also
 * reads the names of variables, performance variables and event types, and the members of those
 * kinds. Totals are read before the categories because they bound what a category may claim. A
 * failure is stored in the membership as well as returned, and what was read before it stays until
 * releaseMembership frees it.
 */
#include "nevi_info/model/membership/membership.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "nevi_info/library/mpit/events.h"
#include "nevi_info/library/mpit/mpit.h"
#include "nevi_info/library/mpit/pvars.h"

namespace {

// Stores the failure and hands it back, so a caller can record it and leave in one statement.
Failure failed(Membership* membership, const Failure& failure) {
  membership->failure = failure;
  return failure;
}

Failure noMemory(Membership* membership, const char* what, long long count, const char* counted) {
  Failure failure = makeFailure(FailureKind::NO_MEMORY, what, count);
  failure.subject = counted;
  return failed(membership, failure);
}

// An index array of `count` entries, filled with -1 so that entries the
// library leaves unwritten name nothing.
int* indexArray(int count) {
  // Asks for at least one element, so a null result means no memory even for an empty list. A
  // negative `count` has to be refused before this call.
  int* array =
      static_cast<int*>(std::malloc(static_cast<size_t>(std::max(count, 1)) * sizeof(int)));
  if (array != nullptr) std::fill_n(array, count, -1);
  return array;
}

// The performance variables and event types category `index` lists, for
// the views that name every member of a category.
Failure readOtherMembers(Membership* membership, int index, int performanceVariables) {
  CategoryRecord& record = membership->categories[index];
  // The totals compared here are set only when names were asked for. Without them they would be 0,
  // and a category with any such member would look impossible.
  if (performanceVariables < 0 || performanceVariables > membership->performanceVariableCount) {
    return failed(membership,
                  impossibleCount("MPI_T_category_get_info", "number of performance variables",
                                  performanceVariables));
  }
  int events = 0;
  if (Failure failure = countCategoryEvents(index, &events)) return failed(membership, failure);
  if (events < 0 || events > membership->eventCount) {
    return failed(membership,
                  impossibleCount("MPI_T_category_get_num_events", "number of events", events));
  }
  record.performanceVariables = indexArray(performanceVariables);
  record.events = indexArray(events);
  // Whichever array was allocated already belongs to the record, so nothing is freed here;
  // releaseMembership does that.
  if (record.performanceVariables == nullptr || record.events == nullptr) {
    return noMemory(membership, "the index arrays", performanceVariables + events, "members");
  }
  if (performanceVariables > 0) {
    if (Failure failure = readCategoryPerformanceVariables(index, performanceVariables,
                                                           record.performanceVariables)) {
      return failed(membership, failure);
    }
    // The count is set only after the read succeeded, so a failed read leaves an array that counts
    // as empty.
    record.performanceVariableCount = performanceVariables;
  }
  if (events > 0) {
    if (Failure failure = readCategoryEvents(index, events, record.events)) {
      return failed(membership, failure);
    }
    record.eventCount = events;
  }
  return Failure();
}

Failure readOneCategory(Membership* membership, int index) {
  CategoryInfo info;
  if (Failure failure = readCategory(index, &info)) return failed(membership, failure);
  CategoryRecord& record = membership->categories[index];
  // The record starts out zeroed by readMembership, so one that is left half filled can still be
  // released.
  record.name = strdup(info.name);
  record.description = strdup(info.description);
  if (record.name == nullptr || record.description == nullptr) {
    return noMemory(membership, "the texts", 1, "category");
  }
  // Checked before anything is allocated or read by this number. With 10 variables in the library
  // a category may list 10, but 11 is impossible.
  if (info.numCvars < 0 || info.numCvars > membership->variableCount) {
    return failed(membership, impossibleCount("MPI_T_category_get_info", "number of variables",
                                              info.numCvars));
  }
  if (info.numSubcategories < 0 || info.numSubcategories > membership->categoryCount) {
    return failed(membership, impossibleCount("MPI_T_category_get_info",
                                              "number of sub-categories", info.numSubcategories));
  }
  record.variables = indexArray(info.numCvars);
  record.subcategories = indexArray(info.numSubcategories);
  if (record.variables == nullptr || record.subcategories == nullptr) {
    return noMemory(membership, "the index arrays", info.numCvars + info.numSubcategories,
                    "members");
  }
  if (info.numCvars > 0) {
    if (Failure failure = readCategoryVariables(index, info.numCvars, record.variables)) {
      return failed(membership, failure);
    }
    // As with the other kinds, the count follows a successful read, and invert walks only what is
    // counted.
    record.variableCount = info.numCvars;
  }
  if (info.numSubcategories > 0) {
    if (Failure failure =
            readCategorySubcategories(index, info.numSubcategories, record.subcategories)) {
      return failed(membership, failure);
    }
    record.subcategoryCount = info.numSubcategories;
  }
  // The array of names doubles as the sign that the caller wants every kind of member.
  if (membership->variableNames != nullptr) {
    return readOtherMembers(membership, index, info.numPvars);
  }
  return Failure();
}

Failure readVariableNames(Membership* membership) {
  // Zeroed slots let a partly filled array be released, since freeing null does nothing.
  membership->variableNames = static_cast<char**>(
      std::calloc(static_cast<size_t>(membership->variableCount) + 1, sizeof(char*)));
  if (membership->variableNames == nullptr) {
    return noMemory(membership, "the names", membership->variableCount, "variables");
  }
  VariableInfo info;
  for (int index = 0; index < membership->variableCount; ++index) {
    // No variable is passed over here: one that cannot be read ends the whole reading.
    if (Failure failure = readVariable(index, &info)) return failed(membership, failure);
    membership->variableNames[index] = strdup(info.name);
    if (membership->variableNames[index] == nullptr) {
      return noMemory(membership, "the names", membership->variableCount, "variables");
    }
  }
  return Failure();
}

char** nameArray(int count) {
  // One slot more than `count`, so that zero names still give a non-null array, and zeroed so that
  // unfilled slots can be freed.
  return static_cast<char**>(std::calloc(static_cast<size_t>(count) + 1, sizeof(char*)));
}

Failure readPerformanceVariableNames(Membership* membership) {
  int count = 0;
  if (Failure failure = countPerformanceVariables(&count)) return failed(membership, failure);
  // A negative count is taken as none, so the array size and the loop below stay in range.
  membership->performanceVariableCount = std::max(count, 0);
  membership->performanceVariableNames = nameArray(membership->performanceVariableCount);
  if (membership->performanceVariableNames == nullptr) {
    return noMemory(membership, "the names", count, "performance variables");
  }
  PerformanceVariableInfo info;
  for (int index = 0; index < membership->performanceVariableCount; ++index) {
    if (Failure failure = readPerformanceVariable(index, &info)) {
      return failed(membership, failure);
    }
    membership->performanceVariableNames[index] = strdup(info.name);
    if (membership->performanceVariableNames[index] == nullptr) {
      return noMemory(membership, "the names", count, "performance variables");
    }
  }
  return Failure();
}

// Only the names are wanted: an event type whose number of elements cannot
// be right still has its name.
Failure readEventNames(Membership* membership) {
  // Without events the count stays 0 and the array null, which releaseMembership passes over.
  if (!libraryHasEvents()) return Failure();
  int count = 0;
  if (Failure failure = countEvents(&count)) return failed(membership, failure);
  membership->eventCount = std::max(count, 0);
  membership->eventNames = nameArray(membership->eventCount);
  // One buffer serves all the event types, which is why each name is copied out of it.
  auto* info = static_cast<EventInfo*>(std::malloc(sizeof(EventInfo)));
  if (membership->eventNames == nullptr || info == nullptr) {
    std::free(info);
    return noMemory(membership, "the names", count, "event types");
  }
  Failure result;
  for (int index = 0; index < membership->eventCount; ++index) {
    const Failure failure = readEvent(index, info);
    if (failure && failure.kind != FailureKind::IMPOSSIBLE) {
      result = failed(membership, failure);
      // Leaves the loop instead of returning, so that the buffer is freed on every way out.
      break;
    }
    membership->eventNames[index] = strdup(info->name);
    if (membership->eventNames[index] == nullptr) {
      result = noMemory(membership, "the names", count, "event types");
      break;
    }
  }
  std::free(info);
  return result;
}

// Groups the categories by the variables they list, so that each variable
// finds its categories without another walk.
Failure invert(Membership* membership) {
  // A counting sort: count the categories of each variable, add the counts up to starting
  // positions, then put each category in its place. With variables 0 and 1, where category 0 lists
  // both and category 1 lists variable 1, `first` becomes 0, 0, 1, 3 after the sums and 0, 1, 3, 3
  // after the filling, and the categories are 0, 0, 1.
  const int variables = membership->variableCount;
  // Two slots more than there are variables, because counts are kept two places ahead of their
  // variable.
  membership->firstOfVariable =
      static_cast<int*>(std::calloc(static_cast<size_t>(variables) + 2, sizeof(int)));
  // An upper bound: indices that are skipped below are counted here too.
  size_t total = 0;
  for (int c = 0; c < membership->categoryCount; ++c) {
    total += membership->categories[c].variableCount;
  }
  membership->categoriesOfVariable = static_cast<int*>(std::malloc((total + 1) * sizeof(int)));
  if (membership->firstOfVariable == nullptr || membership->categoriesOfVariable == nullptr) {
    return noMemory(membership, "the categories of each variable", variables, "variables");
  }
  int* first = membership->firstOfVariable;
  for (int c = 0; c < membership->categoryCount; ++c) {
    const CategoryRecord& record = membership->categories[c];
    for (int i = 0; i < record.variableCount; ++i) {
      const int v = record.variables[i];
      // Passes over the -1 of an entry the library left unwritten and any index outside the array.
      // The filling loop must apply the same test, or the places would not match the counts.
      if (v >= 0 && v < variables) ++first[v + 2];
    }
  }
  // Afterwards first[v + 1] is where the categories of v start.
  for (int v = 0; v < variables; ++v) first[v + 2] += first[v + 1];
  for (int c = 0; c < membership->categoryCount; ++c) {
    const CategoryRecord& record = membership->categories[c];
    for (int i = 0; i < record.variableCount; ++i) {
      const int v = record.variables[i];
      // Each use moves the start of v on by one, so in the end first[v + 1] is the end of v and
      // the start of v + 1. Categories come in ascending order, and one that lists a variable
      // twice appears twice.
      if (v >= 0 && v < variables) membership->categoriesOfVariable[first[v + 1]++] = c;
    }
  }
  return Failure();
}

}  // namespace

// The membership is overwritten without freeing what it held, so one that was filled before has to
// be released first.
Failure readMembership(Membership* membership, bool variableNames) {
  *membership = Membership{};
  int variables = 0;
  if (Failure failure = countVariables(&variables)) return failed(membership, failure);
  membership->variableCount = std::max(variables, 0);
  if (variableNames) {
    // Names come before the categories, since readOneCategory looks at the array of names and at
    // the totals read with it.
    if (Failure failure = readVariableNames(membership)) return failure;
    if (Failure failure = readPerformanceVariableNames(membership)) return failure;
    if (Failure failure = readEventNames(membership)) return failure;
  }
  int categories = 0;
  if (Failure failure = countCategories(&categories)) return failed(membership, failure);
  categories = std::max(categories, 0);
  membership->categories = static_cast<CategoryRecord*>(
      std::calloc(static_cast<size_t>(categories) + 1, sizeof(CategoryRecord)));
  if (membership->categories == nullptr) {
    return noMemory(membership, "the category records", categories, "categories");
  }
  // Set before the loop because each category's number of sub-categories is checked against it.
  membership->categoryCount = categories;
  for (int index = 0; index < categories; ++index) {
    if (Failure failure = readOneCategory(membership, index)) {
      // Keeps the record that failed within the count, so that its texts and arrays are released
      // with the others. If index 3 fails, the count is 4.
      membership->categoryCount = index + 1;
      // The failure that ended the reading is the one kept.
      (void)invert(membership);
      membership->failure = failure;
      return failure;
    }
  }
  return invert(membership);
}

// Works on a reading that stopped early, since arrays not allocated are null and unread slots are
// zeroed. It ends with an empty membership, so a second call finds nothing to free.
void releaseMembership(Membership* membership) {
  for (int c = 0; c < membership->categoryCount; ++c) {
    CategoryRecord& record = membership->categories[c];
    std::free(record.name);
    std::free(record.description);
    std::free(record.variables);
    std::free(record.subcategories);
    std::free(record.performanceVariables);
    std::free(record.events);
  }
  std::free(membership->categories);
  if (membership->variableNames != nullptr) {
    for (int v = 0; v < membership->variableCount; ++v) std::free(membership->variableNames[v]);
    std::free(membership->variableNames);
  }
  char** const otherNames[] = {membership->performanceVariableNames, membership->eventNames};
  const int otherCounts[] = {membership->performanceVariableCount, membership->eventCount};
  for (int kind = 0; kind < 2; ++kind) {
    // Both arrays are null when no names were asked for.
    if (otherNames[kind] == nullptr) continue;
    for (int i = 0; i < otherCounts[kind]; ++i) std::free(otherNames[kind][i]);
    std::free(otherNames[kind]);
  }
  std::free(membership->firstOfVariable);
  std::free(membership->categoriesOfVariable);
  *membership = Membership{};
}

// Gives a view into the membership's own array, good until it is released. A variable in no
// category can give a non-null pointer with a count of 0, so callers should go by the count.
const int* categoriesOf(const Membership& membership, int index, int* count) {
  *count = 0;
  if (membership.firstOfVariable == nullptr || index < 0 || index >= membership.variableCount) {
    return nullptr;
  }
  // The next variable's start is this one's end. With starts 0, 1, 3, variable 1 begins at 1 and
  // has 2 categories.
  const int first = membership.firstOfVariable[index];
  *count = membership.firstOfVariable[index + 1] - first;
  return membership.categoriesOfVariable + first;
}
