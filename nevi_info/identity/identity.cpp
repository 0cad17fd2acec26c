/*
 * Asks the MPI library for its version text and standard version, then prints them or reports the
 * failed call.
 */
#include "nevi_info/identity/identity.h"

#include <cstring>

#include "nevi_info/mpit/mpit.h"

int readIdentity(LibraryIdentity* identity) {
  identity->failedCall = nullptr;
  identity->rc = 0;
  identity->major = 0;
  identity->minor = 0;
  if (const int rc = readLibraryVersion(identity->versionLine); rc != 0) {
    identity->failedCall = "MPI_Get_library_version";
    identity->rc = rc;
  }
  if (char* end = std::strchr(identity->versionLine, '\n'); end != nullptr) *end = '\0';
  // This call is made even after the first one failed, but its error is recorded only when none
  // was before, so failedCall and rc describe the same call.
  if (const int rc = readStandardVersion(&identity->major, &identity->minor);
      rc != 0 && identity->rc == 0) {
    identity->failedCall = "MPI_Get_version";
    identity->rc = rc;
  }
  return identity->rc;
}

int showVersion(Printer& printer) {
  LibraryIdentity identity;
  if (const int rc = readIdentity(&identity); rc != 0) {
    printer.failure(identity.failedCall, rc);
    return rc;
  }
  printer.version(identity.versionLine, identity.major, identity.minor);
  return 0;
}
