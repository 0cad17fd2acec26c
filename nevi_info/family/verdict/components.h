#pragma once

#include <cstddef>

#include "nevi_info/base/suggest/suggest.h"

// Open MPI's component selections: a framework's variable (btl, pml, coll,
// ...) names the components to use, "a,b,c", or with a leading '^' the
// ones not to use. The library refuses a name that is no component of the
// framework in an inclusion list, and a '^' anywhere but first; in an
// exclusion list an unknown name is harmless. Names are compared exactly:
// no blanks are trimmed and case counts. The components a framework has
// are known from what the library declares for it: every component has
// variables FRAMEWORK_COMPONENT_major_version (and _minor_, _release_),
// and categories PROJECT_FRAMEWORK_COMPONENT. Before MPI_Init the library
// declares every component it has, whatever the selection says.

constexpr int MAX_COMPONENTS = 64;
constexpr int MAX_COMPONENT_NAME = 63;

/// The components found for one framework.
struct Components {
  int count;
  char names[MAX_COMPONENTS][MAX_COMPONENT_NAME + 1];
};

/// Whether the variable `name` with `description` is a framework's
/// selection variable (the library describes each one as "Default
/// selection set of components for the NAME framework ...").
bool isFrameworkVariable(const char* name, const char* description);

/// Adds the component that the variable `variableName` shows `framework`
/// has, if it shows one.
void considerComponentVariable(Components* components, const char* framework,
                               const char* variableName);

enum class ComponentListStatus {
  FINE,                // every name is a component, or the list excludes
  UNKNOWN_COMPONENT,   // an included name is no component: refused
  MISPLACED_NEGATION,  // a '^' that is not the first character: refused
  COMPONENTS_UNKNOWN,  // the framework's components are not known: cannot tell
};

struct ComponentListVerdict {
  ComponentListStatus status;
  bool exclusion;  // the list starts with '^'
  /// The first name at fault (UNKNOWN_COMPONENT), or the first unknown
  /// name of an exclusion list (harmless); points into the judged text.
  const char* item;
  size_t itemLength;
  /// Components close to `item`.
  Suggestions suggestions;
};

/// Judges the selection `text` against the framework's `components`.
void judgeComponentList(const char* text, const Components& components,
                        ComponentListVerdict* verdict);
