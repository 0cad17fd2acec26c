// A printer receives records; it may not see the calls that read them.
#include "nevi_info/library/mpit/mpit.h"
