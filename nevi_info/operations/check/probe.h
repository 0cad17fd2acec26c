#pragma once

// How the check narrows down, with as few readings of the library as it
// can, which settings the library refuses. A reading is a whole start of the library in another
// process, so these searches are written against callbacks that make one,
// and count them: the counts are the bounds the check promises.

/// One reading with only the settings where `present[i]` is true: 1 when
/// the library refused its opening, 0 when it did not, -1 when the reading
/// gave no answer.
using RefusalReading = int (*)(const bool* present, void* context);

/// Finds the settings among `count` (all of which together are refused)
/// that make the library refuse, halving the settings present: each refused
/// setting costs at most two readings per halving, so at most
/// 2 * R * ceil(log2(count)) readings for R refused settings. Settings that
/// are refused only together are all marked. Sets `refused[i]` for each
/// refused setting and clears the others; returns the
/// number of readings made, or -1 when a reading gave no answer or
/// `maxReadings` would be passed (the marks so far stand).
int findRefusedSettings(int count, RefusalReading reading, void* context, bool* refused,
                        int maxReadings);
