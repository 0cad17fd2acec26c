/*
 * Reads the library's identity, then prints it unless the read failed.
 */
#include "nevi_info/operations/views/version.h"

Failure showVersion(Printer& printer) {
  LibraryIdentity identity;
  if (Failure failure = readIdentity(&identity)) return failure;
  printer.version(identity);
  return Failure();
}
