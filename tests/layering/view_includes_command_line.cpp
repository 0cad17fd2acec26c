// A view may not depend on the command line above it.
#include "nevi_info/cli/options.h"
