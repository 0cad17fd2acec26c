// The names the library declares, and the settings that reach them, lie
// below the check and -ranks that share them: they may not see the check.
#include "nevi_info/declared/declared.h"
#include "nevi_info/check/check.h"
