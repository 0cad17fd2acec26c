#pragma once

#include <mpi.h>

#include "nevi_info/output/printer.h"

/// Who the linked library says it is: the first line of its version text
/// and the version of the MPI standard it implements. Both calls are
/// allowed before MPI_Init and need no open tool interface.
struct LibraryIdentity {
  char versionLine[MPI_MAX_LIBRARY_VERSION_STRING];
  int major;
  int minor;
  const char* failedCall;  // null when both calls succeeded
  int rc;
};

/// Asks the library for its identity. Returns 0 or the first failed call's
/// result (also kept in `identity`).
int readIdentity(LibraryIdentity* identity);

/// The -version operation: prints the program's, the library's and the
/// standard's versions. Returns 0 or the library's error, reported through
/// the printer.
int showVersion(Printer& printer);
