// The command line reaching into the recorder's wrappers: the program never
// links them, and the include must not be found.
#include "nevi_info/library/preload/world.h"
