#pragma once

// Event types and their sources, which the tool interface has had since
// MPI 4.0. Whether this build's library declares the calls is decided when
// the program is configured (NEVI_HAVE_EVENTS); without them the readers
// here are never called, and countCategoryEvents answers none.

#include "nevi_info/base/error/failure.h"
#include "nevi_info/library/mpit/records.h"

/// Whether the library this program was built with has the event calls.
bool libraryHasEvents();

Failure countEvents(int* count);
/// Reads event type `index`. An info object the library hands out with it
/// is given back here (MPI_Info_free), so a failure of that call is the
/// result; a number of elements outside 0 to MAX_EVENT_ELEMENTS is refused
/// as impossible (the record keeps it).
Failure readEvent(int index, EventInfo* info);
Failure countSources(int* count);
Failure readSource(int index, SourceInfo* info);
/// The number of event types category `index` lists.
Failure countCategoryEvents(int index, int* count);
/// The event types of category `index`, `count` of them, into `indices`.
Failure readCategoryEvents(int index, int count, int* indices);
