#pragma once

#include <mpi.h>

#include <cstddef>
#include <cstdio>

#include "nevi_info/base/error/failure.h"

/// Who the linked library says it is: the first line of its version text
/// and the version of the MPI standard it implements. Both calls are
/// allowed before MPI_Init and need no open tool interface.
struct LibraryIdentity {
  char versionLine[MPI_MAX_LIBRARY_VERSION_STRING];
  bool versionRead;  // the version text was read
  int major;
  int minor;
  bool standardRead;  // both calls succeeded, so the standard's version is known
  Failure failure;    // the first failed call, if any
};

/// Asks the library for its identity. Returns the first failure (also kept
/// in `identity`).
Failure readIdentity(LibraryIdentity* identity);

/// The standard's version as the documents write it ("3.1") in `buffer`,
/// or null when it was not read.
inline const char* standardText(const LibraryIdentity& identity, char* buffer, std::size_t size) {
  if (!identity.standardRead) return nullptr;
  std::snprintf(buffer, size, "%d.%d", identity.major, identity.minor);
  return buffer;
}
