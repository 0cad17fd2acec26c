/*
 * Asks for the version text and then the standard's version, making the second call even when the
 * first failed and keeping the earlier failure.
 */
#include "nevi_info/model/variables/identity.h"

#include <cstring>

#include "nevi_info/library/mpit/mpit.h"

Failure readIdentity(LibraryIdentity* identity) {
  identity->failure = readLibraryVersion(identity->versionLine);
  identity->versionRead = !identity->failure;
  if (char* end = std::strchr(identity->versionLine, '\n'); end != nullptr) *end = '\0';
  const Failure standard = readStandardVersion(&identity->major, &identity->minor);
  if (!identity->failure) identity->failure = standard;
  // False after a failed version text too, even if the standard's version arrived.
  identity->standardRead = !identity->failure;
  return identity->failure;
}
