#pragma once

#include <cstdlib>
#include <memory>

// The program's heap is malloc and free (it links no C++ runtime, so no
// operator new): what it allocates is owned by a unique_ptr that frees it.
struct FreeDeleter {
  void operator()(void* pointer) const { std::free(pointer); }
};

/// Memory from malloc, calloc or strdup, freed when the owner leaves.
template <typename T>
using Owned = std::unique_ptr<T, FreeDeleter>;
