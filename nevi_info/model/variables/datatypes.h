#pragma once

#include <mpi.h>

/// The text shown for a variable's datatype: the constant's name for the
/// datatypes a control variable may have, "Invalid MPI datatype:NULL" for the
/// null handle, "Invalid:" and the constant's name for the other predefined
/// datatypes, "Invalid:" and the library's name when the library can name it,
/// else "Invalid: Unknown datatype name". Never null. The library's name is
/// written into `buffer`, which the text then lives in.
constexpr int DATATYPE_NAME_SIZE = 8 + MPI_MAX_OBJECT_NAME;
const char* datatypeName(MPI_Datatype datatype, char (&buffer)[DATATYPE_NAME_SIZE]);
