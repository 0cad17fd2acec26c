// The names the library declares, and the settings that reach them, lie
// below the check and -ranks that share them: they may not see the check.
#include "nevi_info/model/declared/declared.h"
#include "nevi_info/operations/check/check.h"
