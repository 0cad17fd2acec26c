#pragma once

#include <cstddef>

#include "nevi_info/model/declared/declared.h"
#include "nevi_info/base/memory/array.h"

// Which variables this process's library, as built and configured, never
// reads: the families' facts (nevi_info/family/traits/inert.h, verdict/gates.h) met with
// what the library declares and holds. For -check, which calls a setting
// of such a variable inert, and -changed, which says so of a changed value.

/// Room for a reason: a clause that names variables and a value.
constexpr size_t UNREAD_REASON_SIZE = 1024;

/// What is read once for all variables: MPICH's device, and the variables
/// of the device categories of modules it was not built with.
struct UnreadRules {
  LibraryFamily family;
  const DeclaredNames* names;
  char device[64];      // empty: the version text names none
  Array<int> unbuilt;    // variable indices
  Array<int> unbuiltOf;  // per such variable: its position in deviceCategories
};

/// Reads the rules for `names` of a library of `family`; the tool
/// interface must be open. A category that cannot be read leaves its
/// variables as read.
void readUnreadRules(UnreadRules* rules, const DeclaredNames& names, LibraryFamily family);

/// Why the library never reads variable `found` (a position in the names),
/// as a clause in `reason`, for its module or component; false when it may
/// read it. For a component left out, `selection` is the framework's
/// selection variable (a position in the names; else -1), `held` its value,
/// and the reason ends with "left out by ": the caller says by what.
bool unreadByBuild(const UnreadRules& rules, int found, char* reason, int* selection, char* held,
                   size_t heldSize);

/// The condition a description puts on another variable's value, read by
/// the one rule of nevi_info/family/verdict/gates.h; pointers into the
/// description. False when it has none the rule reads.
struct UnreadGate {
  const char* variable;
  size_t variableLength;
  const char* value;
  size_t valueLength;
  bool mustHold;
};
bool readUnreadGate(const UnreadRules& rules, const char* description, UnreadGate* gate);

/// Whether the condition keeps the variable named `name` from being read,
/// with the value in effect of the condition's variable (or, where the
/// library holds a word as a number no list maps, `asked`: the text of a
/// setting the library took, or null); writes the reason.
bool unreadByGate(const UnreadRules& rules, const char* name, const UnreadGate& gate,
                  const char* asked, char* reason);
