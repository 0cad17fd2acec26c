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
