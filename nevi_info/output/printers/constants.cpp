/*
 * Turns the integer constants of the MPI tool interface into short names by searching small tables
 * built from the header's own macros. Each table serves one kind of constant, and a shared search
 * gives the entry's name, or null for a number the table lacks. Source orderings are compared
 * directly instead, and only where NEVI_HAVE_EVENTS is defined. A caller that must print something
 * for an unlisted number passes the lookup's result and the raw number on to constantText.
 */
#include "nevi_info/output/printers/constants.h"

#include <mpi.h>

#include <cstdio>

namespace {

struct NamedConstant {
  int value;
  const char* name;
};

// A constant's value and its name without the prefix; only a macro can
// stringify the header's names.
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define NEVI_CONSTANT(prefix, name) \
  { prefix##name, #name }

// The values come from the mpi.h of the build, so tables are searched by value and never indexed:
// NEVI_CONSTANT(MPI_T_PVAR_CLASS_, COUNTER) gives { MPI_T_PVAR_CLASS_COUNTER, "COUNTER" }.
const NamedConstant CLASSES[] = {
    NEVI_CONSTANT(MPI_T_PVAR_CLASS_, STATE),         NEVI_CONSTANT(MPI_T_PVAR_CLASS_, LEVEL),
    NEVI_CONSTANT(MPI_T_PVAR_CLASS_, SIZE),          NEVI_CONSTANT(MPI_T_PVAR_CLASS_, PERCENTAGE),
    NEVI_CONSTANT(MPI_T_PVAR_CLASS_, HIGHWATERMARK), NEVI_CONSTANT(MPI_T_PVAR_CLASS_, LOWWATERMARK),
    NEVI_CONSTANT(MPI_T_PVAR_CLASS_, COUNTER),       NEVI_CONSTANT(MPI_T_PVAR_CLASS_, AGGREGATE),
    NEVI_CONSTANT(MPI_T_PVAR_CLASS_, TIMER),         NEVI_CONSTANT(MPI_T_PVAR_CLASS_, GENERIC),
};

const NamedConstant BINDINGS[] = {
    NEVI_CONSTANT(MPI_T_BIND_, NO_OBJECT),    NEVI_CONSTANT(MPI_T_BIND_, MPI_COMM),
    NEVI_CONSTANT(MPI_T_BIND_, MPI_DATATYPE), NEVI_CONSTANT(MPI_T_BIND_, MPI_ERRHANDLER),
    NEVI_CONSTANT(MPI_T_BIND_, MPI_FILE),     NEVI_CONSTANT(MPI_T_BIND_, MPI_GROUP),
    NEVI_CONSTANT(MPI_T_BIND_, MPI_OP),       NEVI_CONSTANT(MPI_T_BIND_, MPI_REQUEST),
    NEVI_CONSTANT(MPI_T_BIND_, MPI_WIN),      NEVI_CONSTANT(MPI_T_BIND_, MPI_MESSAGE),
    NEVI_CONSTANT(MPI_T_BIND_, MPI_INFO),
};

const NamedConstant VERBOSITIES[] = {
    NEVI_CONSTANT(MPI_T_VERBOSITY_, USER_BASIC),   NEVI_CONSTANT(MPI_T_VERBOSITY_, USER_DETAIL),
    NEVI_CONSTANT(MPI_T_VERBOSITY_, USER_ALL),     NEVI_CONSTANT(MPI_T_VERBOSITY_, TUNER_BASIC),
    NEVI_CONSTANT(MPI_T_VERBOSITY_, TUNER_DETAIL), NEVI_CONSTANT(MPI_T_VERBOSITY_, TUNER_ALL),
    NEVI_CONSTANT(MPI_T_VERBOSITY_, MPIDEV_BASIC), NEVI_CONSTANT(MPI_T_VERBOSITY_, MPIDEV_DETAIL),
    NEVI_CONSTANT(MPI_T_VERBOSITY_, MPIDEV_ALL),
};

const NamedConstant SCOPES[] = {
    NEVI_CONSTANT(MPI_T_SCOPE_, CONSTANT), NEVI_CONSTANT(MPI_T_SCOPE_, READONLY),
    NEVI_CONSTANT(MPI_T_SCOPE_, LOCAL),    NEVI_CONSTANT(MPI_T_SCOPE_, GROUP),
    NEVI_CONSTANT(MPI_T_SCOPE_, GROUP_EQ), NEVI_CONSTANT(MPI_T_SCOPE_, ALL),
    NEVI_CONSTANT(MPI_T_SCOPE_, ALL_EQ),
};

#undef NEVI_CONSTANT

// N is deduced from the array, so a table can grow without a count to keep in step. The names are
// string literals and stay valid for the whole run.
template <size_t N>
const char* find(const NamedConstant (&table)[N], int value) {
  for (const NamedConstant& entry : table) {
    if (entry.value == value) return entry.name;
  }
  return nullptr;
}

}  // namespace

const char* performanceClassName(int varClass) { return find(CLASSES, varClass); }

const char* bindingName(int binding) { return find(BINDINGS, binding); }

const char* verbosityName(int verbosity) { return find(VERBOSITIES, verbosity); }

const char* scopeName(int scope) { return find(SCOPES, scope); }

// Without the event interface this gives null for every ordering, and constantText then shows the
// number.
const char* orderingName(int ordering) {
#if defined(NEVI_HAVE_EVENTS)
  if (ordering == MPI_T_SOURCE_ORDERED) return "ordered";
  if (ordering == MPI_T_SOURCE_UNORDERED) return "unordered";
#else
  (void)ordering;
#endif
  return nullptr;
}

// The buffer is written only when there is no name; the result then points into it and lives no
// longer than it does.
const char* constantText(const char* name, int value, char* buffer, std::size_t size) {
  if (name != nullptr) return name;
  std::snprintf(buffer, size, "%d", value);
  return buffer;
}
