#pragma once

#include "nevi_info/base/error/failure.h"

/// Which categories list which variables, and the categories' own texts,
/// read in one walk of the categories: for the views that show, with every
/// variable, the names of the categories it belongs to.
struct CategoryRecord {
  char* name;
  char* description;
  int* variables;  // member variable indices, in the library's order
  int variableCount;
  int* subcategories;  // sub-category indices, in the library's order
  int subcategoryCount;
  // Read with the names only: the performance variables and event types the
  // category lists, in the library's order.
  int* performanceVariables;
  int performanceVariableCount;
  int* events;
  int eventCount;
};

struct Membership {
  CategoryRecord* categories;
  int categoryCount;
  int variableCount;     // the number of variables the library declares
  char** variableNames;  // own names by index, when asked for; else null
  // With the names: how many performance variables and event types the
  // library declares, and their names by index.
  int performanceVariableCount;
  char** performanceVariableNames;
  int eventCount;
  char** eventNames;
  int* firstOfVariable;       // variableCount + 1 offsets into categoriesOfVariable
  int* categoriesOfVariable;  // category indices, grouped by variable
  Failure failure;            // what ended the walk early, if anything
};

/// Walks the categories (and, with `variableNames`, the names of the
/// variables, performance variables and event types, and the categories'
/// members of those two kinds) into `membership`. A failure ends the walk and is kept in `failure`,
/// and returned; what was read stays. A member or sub-category count beyond what the library
/// declares is refused as the category view refuses it. The tool interface must be open.
Failure readMembership(Membership* membership, bool variableNames);

/// Frees everything readMembership allocated.
void releaseMembership(Membership* membership);

/// The categories listing variable `index`: `count` indices into
/// `membership.categories`.
const int* categoriesOf(const Membership& membership, int index, int* count);
