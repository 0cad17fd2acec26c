// A printer may not reach up into the views that drive it.
#include "nevi_info/operations/views/listing.h"
