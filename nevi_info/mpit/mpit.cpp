/*
 * Wraps the MPI tool interface so that its in/out arguments become records with defined contents.
 * The two record readers set neutral values and buffer capacities, call the library, then force a
 * NUL into the last byte of both texts. Result codes pass through untouched, so judging a failure
 * is left to the caller. Variable and category calls need a live ToolSession, while
 * libraryDatatypeName depends on the state of MPI itself.
 */
#include "nevi_info/mpit/mpit.h"

#include <cstdio>
#include <cstring>

namespace {

// A library may write a text that fills its whole buffer with no NUL, or
// write nothing at all on failure; every reader of these records relies on a
// terminated text inside the buffer.
template <int N>
void terminate(char (&text)[N]) {
  text[N - 1] = '\0';
}

}  // namespace

ToolSession::ToolSession() {
  int provided = 0;
  MPI_T_init_thread(MPI_THREAD_SINGLE, &provided);
}

ToolSession::~ToolSession() { MPI_T_finalize(); }

int countVariables(int* count) { return MPI_T_cvar_get_num(count); }

int readVariable(int index, VariableInfo* info) {
  // Emptied before the call, because a refused index may write nothing and a reused record would
  // still show the previous variable's texts.
  info->name[0] = '\0';
  info->description[0] = '\0';
  // The lengths go in as capacities and come back as what the library reports, so they must be
  // reset before every call.
  info->nameLen = NAME_BUFFER_SIZE;
  info->descLen = DESCRIPTION_BUFFER_SIZE;
  info->datatype = MPI_DATATYPE_NULL;
  info->verbosity = 0;
  info->binding = MPI_T_BIND_NO_OBJECT;
  info->scope = 0;
  info->enumtype = MPI_T_ENUM_NULL;
  const int rc = MPI_T_cvar_get_info(index, info->name, &info->nameLen, &info->verbosity,
                                     &info->datatype, &info->enumtype, info->description,
                                     &info->descLen, &info->binding, &info->scope);
  terminate(info->name);
  terminate(info->description);
  return rc;
}

int countCategories(int* count) { return MPI_T_category_get_num(count); }

// Leaves `info->index` as it was.
int readCategory(int index, CategoryInfo* info) {
  info->name[0] = '\0';
  info->description[0] = '\0';
  info->nameLen = NAME_BUFFER_SIZE;
  info->descLen = DESCRIPTION_BUFFER_SIZE;
  info->numCvars = 0;
  info->numSubcategories = 0;
  int numPvars = 0;
  const int rc =
      MPI_T_category_get_info(index, info->name, &info->nameLen, info->description, &info->descLen,
                              &info->numCvars, &numPvars, &info->numSubcategories);
  terminate(info->name);
  terminate(info->description);
  return rc;
}

int findCategory(const char* name, int* index) { return MPI_T_category_get_index(name, index); }

int readCategoryVariables(int categoryIndex, int count, int* indices) {
  return MPI_T_category_get_cvars(categoryIndex, count, indices);
}

int libraryDatatypeName(MPI_Datatype datatype, char* name) {
  name[0] = '\0';
  int initialized = 0;
  int finalized = 0;
  if (MPI_Initialized(&initialized) != MPI_SUCCESS || !initialized) return 0;
  // The initialised flag stays true after MPI_Finalize, so this second check is needed.
  if (MPI_Finalized(&finalized) != MPI_SUCCESS || finalized) return 0;
  int length = 0;
  MPI_Type_get_name(datatype, name, &length);
  name[MPI_MAX_OBJECT_NAME - 1] = '\0';
  return name[0] != '\0';
}
