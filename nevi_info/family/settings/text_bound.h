#pragma once

#include <cstddef>

// How long a text a library may hold for a text variable: the longest text
// any setting gives it, from the environment or a parameter file. A library
// that copies the whole text it holds, whatever room it declared (Open MPI
// declares 2048 bytes), writes no more than this.

/// The longest value of any entry of `environment` (a NULL-terminated
/// array of "NAME=VALUE" texts, as `environ`), or the size of the largest
/// parameter file Open MPI may read, whichever is larger: a line of a file
/// is never longer than the file. The files are those the environment's
/// mca_base_param_files and override file settings name (relative names as
/// the library finds them, in its search path or here), else the user's
/// and the system's; a file that cannot be looked at counts nothing.
size_t longestSettingText(const char* const* environment);
