// Where settings come from is read from texts and files, never from the
// library.
#include "nevi_info/library/mpit/mpit.h"
