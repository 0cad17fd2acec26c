#pragma once

// A run in a child of this process, for the operations that meet the
// library with settings that may kill it anywhere: while it opens, or later,
// when a heap it corrupted fails an allocation. Only the child meets the
// library; this process writes out what the child wrote, or, when the
// library killed the child, runs again without opening the library.

#include <cstdio>

/// Where the run goes on after `shieldRun`.
enum class ShieldSide {
  CHILD,        // this is the child: the run goes on here and ends as ever
  ENDED,        // the child ended: its output is written, `status` is its exit status
  LIBRARY_DIED, // the library killed the child: its output is dropped, `signal` names the death
  LIBRARY_EXITED, // the library called exit() while it opened in the child: its output is
                  // dropped, `status` is the library's
  UNSHIELDED,   // no child could be made: the run goes on in this process
};

/// Starts the child with its standard output and error held in memory
/// files, and in the parent waits for it. A child that ends of a signal
/// other than a crash (the user's interrupt) ends this process the same
/// way, after what it wrote.
ShieldSide shieldRun(std::FILE* out, std::FILE* err, int* status, int* signal);
