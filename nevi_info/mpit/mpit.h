#pragma once

// The only place that speaks to the MPI library. Every other folder reads
// variables and categories through the records and calls below, so buffer
// sizes, NUL-termination and the open/close pairing are decided once, here.

#include <mpi.h>

constexpr int NAME_BUFFER_SIZE = 256;
constexpr int DESCRIPTION_BUFFER_SIZE = 2048;

/// Opens the tool interface for one operation (MPI_T_init_thread at
/// MPI_THREAD_SINGLE; its result is not examined: a failed opening shows in
/// the next call) and closes it with MPI_T_finalize when the operation
/// leaves, whatever path it leaves by.
class ToolSession {
 public:
  ToolSession();
  ~ToolSession();
  ToolSession(const ToolSession&) = delete;
  ToolSession& operator=(const ToolSession&) = delete;
  ToolSession(ToolSession&&) = delete;
  ToolSession& operator=(ToolSession&&) = delete;
};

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
  int numSubcategories;
};

// Each call returns the library's result unchanged: 0 on success.
int countVariables(int* count);
int readVariable(int index, VariableInfo* info);
int countCategories(int* count);
int readCategory(int index, CategoryInfo* info);
int findCategory(const char* name, int* index);
int readCategoryVariables(int categoryIndex, int count, int* indices);

/// The library's own name for a datatype, written into `name` (at least
/// MPI_MAX_OBJECT_NAME characters). Asks the library only while MPI is
/// initialised and not finalised, since both libraries end the process when
/// asked before MPI_Init. Returns 1 when a non-empty name was written, else 0
/// and `name` is empty.
int libraryDatatypeName(MPI_Datatype datatype, char* name);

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
  UNREADABLE,    // a call failed: `failedCall` and `rc` say which
  IMPOSSIBLE,    // the library reported a count that cannot be right
  UNKNOWN_TYPE,  // a datatype whose element size this program does not know
};

/// A control variable's current value, as the library holds it. Numbers are
/// widened on reading: `integers` for every integer datatype (unsigned ones
/// as their bit pattern in `unsignedIntegers`), `reals` for floating ones,
/// `booleans` as the raw byte. A text is NUL-terminated within `count`.
struct VariableValue {
  ValueState state = ValueState::NOT_READ;
  int count = 0;
  const char* failedCall = nullptr;
  int rc = 0;
  long long integers[MAX_VALUE_ELEMENTS] = {};
  unsigned long long unsignedIntegers[MAX_VALUE_ELEMENTS] = {};
  double reals[MAX_VALUE_ELEMENTS] = {};
  unsigned char booleans[MAX_VALUE_ELEMENTS] = {};
  char* text = nullptr;

  VariableValue() = default;
  ~VariableValue();
  VariableValue(const VariableValue&) = delete;
  VariableValue& operator=(const VariableValue&) = delete;
  VariableValue(VariableValue&&) = delete;
  VariableValue& operator=(VariableValue&&) = delete;
};

/// The kind of element a datatype holds, as far as reading it goes.
enum class ElementKind { SIGNED, UNSIGNED, REAL, BOOLEAN, TEXT, UNKNOWN };
ElementKind elementKind(MPI_Datatype datatype);

/// Reads variable `index`'s value with a handle bound to no object
/// (MPI_T_cvar_handle_alloc, MPI_T_cvar_read, MPI_T_cvar_handle_free). A
/// variable bound to an object is not asked at all. Returns the first failed
/// call's result (also kept in `value`), -1 for an impossible count, else 0.
int readVariableValue(int index, const VariableInfo& info, VariableValue* value);

/// An enumeration's name and number of items (MPI_T_enum_get_info); `name`
/// holds NAME_BUFFER_SIZE bytes and is always terminated.
int readEnumeration(MPI_T_enum enumtype, char* name, int* count);

/// One item of an enumeration (MPI_T_enum_get_item); `name` as above.
int readEnumerationItem(MPI_T_enum enumtype, int item, int* value, char* name);

/// The sub-categories of category `index`, `count` of them, into `indices`.
int readCategorySubcategories(int index, int count, int* indices);

/// The library's version text (MPI_Get_library_version), always terminated
/// inside `text`, which holds MPI_MAX_LIBRARY_VERSION_STRING bytes.
int readLibraryVersion(char* text);

/// The version of the MPI standard the library implements (MPI_Get_version).
int readStandardVersion(int* major, int* minor);
