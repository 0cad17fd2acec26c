#pragma once

// How the check narrows down, with as few readings of the library as it
// can, which settings the library refuses and which variable an undeclared
// name reaches. A reading is a whole start of the library in another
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

/// One reading without the names where `absent[i]` is true: marks in
/// `changed` (one flag per variable, all false on entry) the variables whose
/// value differs from the reading with every name. Returns 0, or -1 when the
/// reading gave no answer.
using ChangeReading = int (*)(const bool* absent, bool* changed, void* context);

/// Attributes `changedByAll` (the variables that differ when all `count`
/// names are absent, over `variables` variables) to the names, halving the
/// names absent: one reading per halving of a group that changed something,
/// so at most k * ceil(log2(count)) readings when k names change something.
/// `reaches[i]` becomes the first variable name i changes, or -1. Returns
/// the number of readings made, or -1 as findRefusedSettings.
int attributeChanges(int count, int variables, const bool* changedByAll, ChangeReading reading,
                     void* context, int* reaches, int maxReadings);

/// ceil(log2(count)) for count >= 1: the depth of the halvings.
int halvings(int count);
