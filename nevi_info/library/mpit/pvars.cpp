/*
 * Asks the MPI tool interface how many performance variables there are, what one of them is like
 * and which ones a category holds. Each return code becomes a Failure through checked(), and the
 * interface has to be open around these calls.
 */
#include "nevi_info/library/mpit/pvars.h"

#include "nevi_info/library/mpit/mpit.h"

Failure countPerformanceVariables(int* count) {
  *count = 0;
  return checked("MPI_T_pvar_get_num", MPI_T_pvar_get_num(count));
}

Failure readPerformanceVariable(int index, PerformanceVariableInfo* info) {
  info->name[0] = '\0';
  info->description[0] = '\0';
  // Going in, the lengths tell the library how much room each buffer has; coming back, they hold
  // what it reported.
  info->nameLen = NAME_BUFFER_SIZE;
  info->descLen = DESCRIPTION_BUFFER_SIZE;
  info->verbosity = 0;
  info->varClass = 0;
  info->datatype = MPI_DATATYPE_NULL;
  info->enumtype = MPI_T_ENUM_NULL;
  info->binding = MPI_T_BIND_NO_OBJECT;
  info->readonly = 0;
  info->continuous = 0;
  info->atomic = 0;
  const int rc =
      MPI_T_pvar_get_info(index, info->name, &info->nameLen, &info->verbosity, &info->varClass,
                          &info->datatype, &info->enumtype, info->description, &info->descLen,
                          &info->binding, &info->readonly, &info->continuous, &info->atomic);
  // A library may fill the whole buffer and leave no NUL.
  info->name[NAME_BUFFER_SIZE - 1] = '\0';
  info->description[DESCRIPTION_BUFFER_SIZE - 1] = '\0';
  return checked("MPI_T_pvar_get_info", rc);
}

Failure readCategoryPerformanceVariables(int categoryIndex, int count, int* indices) {
  return checked("MPI_T_category_get_pvars",
                 MPI_T_category_get_pvars(categoryIndex, count, indices));
}
