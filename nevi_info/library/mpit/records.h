#pragma once

// The records the tool interface fills, as plain data: what every layer
// above the interface may hold and print. The calls that fill them are in
// mpit.h, which only the readers include.

#include <mpi.h>

#include "nevi_info/base/error/failure.h"

constexpr int NAME_BUFFER_SIZE = 256;
constexpr int DESCRIPTION_BUFFER_SIZE = 2048;

/// One control variable's information. `name` and `description` are always
/// NUL-terminated inside their buffers, whatever the library wrote; `nameLen`
/// and `descLen` are what the library reported, which may not match the text.
struct VariableInfo {
  char name[NAME_BUFFER_SIZE];
  char description[DESCRIPTION_BUFFER_SIZE];
  int nameLen;
  int descLen;
  MPI_Datatype datatype;
  int verbosity;        // MPI_T_VERBOSITY_*
  int binding;          // MPI_T_BIND_*
  int scope;            // MPI_T_SCOPE_*
  MPI_T_enum enumtype;  // MPI_T_ENUM_NULL when the variable has none
};

/// One category's information, with the same guarantees as VariableInfo.
struct CategoryInfo {
  int index;
  char name[NAME_BUFFER_SIZE];
  char description[DESCRIPTION_BUFFER_SIZE];
  int nameLen;
  int descLen;
  int numCvars;
  int numPvars;
  int numSubcategories;
};

/// One performance variable's information (MPI_T_pvar_get_info), with the
/// same guarantees as VariableInfo.
struct PerformanceVariableInfo {
  char name[NAME_BUFFER_SIZE];
  char description[DESCRIPTION_BUFFER_SIZE];
  int nameLen;
  int descLen;
  int verbosity;  // MPI_T_VERBOSITY_*
  int varClass;   // MPI_T_PVAR_CLASS_*
  MPI_Datatype datatype;
  MPI_T_enum enumtype;  // MPI_T_ENUM_NULL when the variable has none
  int binding;          // MPI_T_BIND_*
  int readonly;
  int continuous;
  int atomic;
};

/// An event type has at most this many elements; a library that reports
/// more (or fewer than none) is refused before anything is printed.
constexpr int MAX_EVENT_ELEMENTS = 256;

/// One event type's information (MPI_T_event_get_info). Texts always end
/// inside their buffers; the element arrays hold `numElements` entries, in
/// the library's order, once the reading succeeded.
struct EventInfo {
  char name[NAME_BUFFER_SIZE];
  char description[DESCRIPTION_BUFFER_SIZE];
  int nameLen;
  int descLen;
  int verbosity;  // MPI_T_VERBOSITY_*
  int binding;    // MPI_T_BIND_*
  MPI_T_enum enumtype;
  int numElements;  // as the library reported it
  MPI_Datatype datatypes[MAX_EVENT_ELEMENTS];
  MPI_Aint displacements[MAX_EVENT_ELEMENTS];
};

/// One source of event timestamps (MPI_T_source_get_info).
struct SourceInfo {
  char name[NAME_BUFFER_SIZE];
  char description[DESCRIPTION_BUFFER_SIZE];
  int nameLen;
  int descLen;
  int ordering;  // MPI_T_SOURCE_ORDERED or MPI_T_SOURCE_UNORDERED, as a number
  MPI_Count ticksPerSecond;
  MPI_Count maxTicks;
};

// Values. A numeric value holds at most MAX_VALUE_ELEMENTS elements and a
// text at most MAX_TEXT_VALUE_SIZE bytes: a handle that reports more (or a
// count that does not fit its datatype) is a library fault, refused before
// anything is allocated.
constexpr int MAX_VALUE_ELEMENTS = 64;
constexpr int MAX_TEXT_VALUE_SIZE = 1 << 20;
// More items than this in one enumeration is a library fault; the rest are
// not asked for.
constexpr int MAX_ENUMERATION_ITEMS = 1 << 16;

enum class ValueState {
  NOT_READ,
  READ,
  PER_OBJECT,    // bound to an MPI object: nothing to read without one
  UNREADABLE,    // a call failed, or memory ran out: `failure` says which
  IMPOSSIBLE,    // the library reported a count that cannot be right: `failure`
  UNKNOWN_TYPE,  // a datatype whose element size this program does not know
  UNWRITTEN,     // the library wrote no value of its datatype: two readings
                 // into buffers filled two ways each kept the fill, or a
                 // boolean's byte is neither 0 nor 1
};

/// What each element of a value is.
enum class ElementKind { SIGNED, UNSIGNED, REAL, BOOLEAN, TEXT, UNKNOWN };

/// A control variable's current value, as the library holds it. Numbers are
/// widened on reading: `integers` for every integer datatype (unsigned ones
/// as their bit pattern in `unsignedIntegers`), `reals` for floating ones,
/// `booleans` as the raw byte. A text is NUL-terminated within `count`.
/// `failure` is what kept the value, or the name of its enumeration item,
/// from being read.
struct VariableValue {
  ValueState state = ValueState::NOT_READ;
  ElementKind kind = ElementKind::UNKNOWN;  // of each element, once the datatype is known
  int count = 0;
  Failure failure;
  // Once `state` is READ, the first `count` elements of the array of the
  // value's kind hold it; nothing else is ever read. They are left
  // unwritten until then: a listing builds a record, and with it a value,
  // for every variable, and most never read one.
  long long integers[MAX_VALUE_ELEMENTS];
  unsigned long long unsignedIntegers[MAX_VALUE_ELEMENTS];
  double reals[MAX_VALUE_ELEMENTS];
  unsigned char booleans[MAX_VALUE_ELEMENTS];
  char* text = nullptr;

  VariableValue() = default;
  ~VariableValue();
  VariableValue(const VariableValue&) = delete;
  VariableValue& operator=(const VariableValue&) = delete;
  VariableValue(VariableValue&&) = delete;
  VariableValue& operator=(VariableValue&&) = delete;
};

/// The kind of element a datatype holds, as far as reading it goes.
ElementKind elementKind(MPI_Datatype datatype);

