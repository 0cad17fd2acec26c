// How a setting is judged is known, not asked: the verdict room may not see
// the calls that ask the library.
#include "nevi_info/library/mpit/mpit.h"
