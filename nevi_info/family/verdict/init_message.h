#pragma once

#include <cstddef>

// What a library says when MPI_Init fails, cut down to what explains it.
// Pure code over the text the library wrote on standard error.

/// The lines of `text` (what a process wrote on standard error while
/// MPI_Init failed) that say why, joined by "; " into `out` (`size` bytes,
/// always terminated; a longer explanation is cut). Of Open MPI's boxed
/// messages only the first counts, the others follow from it: its first
/// sentence and its indented or "Key: value" lines, without the boilerplate
/// of its "It looks like ... failed" box or the host's name. MPICH's
/// "Abort(...): Fatal error in FUNCTION: " loses that head. Process
/// identities, error-log lines, abort banners and stack traces say nothing
/// of the setting and are left out. Empty when nothing is left.
void explainInitFailure(const char* text, char* out, size_t size);
