#pragma once

#include <mpi.h>

/// The text shown for a variable's datatype: the constant's name for the
/// datatypes a control variable may have, "Invalid MPI datatype:NULL" for the
/// null handle, "Invalid:" and the constant's name for the other predefined
/// datatypes, "Invalid:" and the library's name when the library can name it,
/// else "Invalid: Unknown datatype name". Never null. The text may live in a
/// buffer that the next call overwrites: write it out before calling again.
const char* datatypeName(MPI_Datatype datatype);
