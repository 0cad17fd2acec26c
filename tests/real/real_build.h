#pragma once

// What the real-library tests know of the library they are built with.

#include <mpi.h>

// Open MPI's mpi.h defines OPEN_MPI.
#ifdef OPEN_MPI
inline constexpr bool OPEN_MPI_BUILD = true;
#else
inline constexpr bool OPEN_MPI_BUILD = false;
#endif
