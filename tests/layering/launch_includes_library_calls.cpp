// -record's launch reading the library: it only runs the application, and
// the tool interface's calls must not be found.
#include "nevi_info/library/mpit/mpit.h"
