#include "nevi_info/library/mpit/events.h"

#include <cstring>

#include "nevi_info/library/mpit/mpit.h"

namespace {

template <int N>
void clear(char (&text)[N], int* length) {
  text[0] = '\0';
  *length = N;
}

}  // namespace

#if defined(NEVI_HAVE_EVENTS)

namespace {

template <int N>
void terminate(char (&text)[N]) {
  text[N - 1] = '\0';
}

// The library may hand out an info object with an event type or a source;
// this program reads nothing from it, so it is given back at once.
Failure releaseInfo(MPI_Info* info) {
  if (*info == MPI_INFO_NULL) return Failure();
  return checked("MPI_Info_free", MPI_Info_free(info));
}

}  // namespace

bool libraryHasEvents() { return true; }

Failure countEvents(int* count) {
  *count = 0;
  return checked("MPI_T_event_get_num", MPI_T_event_get_num(count));
}

Failure readEvent(int index, EventInfo* info) {
  clear(info->name, &info->nameLen);
  clear(info->description, &info->descLen);
  info->verbosity = 0;
  info->binding = MPI_T_BIND_NO_OBJECT;
  info->enumtype = MPI_T_ENUM_NULL;
  for (int i = 0; i < MAX_EVENT_ELEMENTS; ++i) {
    info->datatypes[i] = MPI_DATATYPE_NULL;
    info->displacements[i] = 0;
  }
  // The library writes at most as many elements as the arrays hold and
  // reports how many the event type has.
  info->numElements = MAX_EVENT_ELEMENTS;
  MPI_Info objectInfo = MPI_INFO_NULL;
  const int rc =
      MPI_T_event_get_info(index, info->name, &info->nameLen, &info->verbosity, info->datatypes,
                           info->displacements, &info->numElements, &info->enumtype, &objectInfo,
                           info->description, &info->descLen, &info->binding);
  terminate(info->name);
  terminate(info->description);
  if (Failure failure = checked("MPI_T_event_get_info", rc)) return failure;
  if (Failure failure = releaseInfo(&objectInfo)) return failure;
  if (info->numElements < 0 || info->numElements > MAX_EVENT_ELEMENTS) {
    return impossibleCount("MPI_T_event_get_info", "number of elements", info->numElements);
  }
  return Failure();
}

Failure countSources(int* count) {
  *count = 0;
  return checked("MPI_T_source_get_num", MPI_T_source_get_num(count));
}

Failure readSource(int index, SourceInfo* info) {
  clear(info->name, &info->nameLen);
  clear(info->description, &info->descLen);
  MPI_T_source_order ordering = MPI_T_SOURCE_ORDERED;
  info->ticksPerSecond = 0;
  info->maxTicks = 0;
  MPI_Info objectInfo = MPI_INFO_NULL;
  const int rc =
      MPI_T_source_get_info(index, info->name, &info->nameLen, info->description, &info->descLen,
                            &ordering, &info->ticksPerSecond, &info->maxTicks, &objectInfo);
  // A library may write a number that no ordering has: its bytes are taken
  // as the int they are, never loaded as an enumerator out of range.
  static_assert(sizeof ordering == sizeof info->ordering);
  std::memcpy(&info->ordering, &ordering, sizeof info->ordering);
  terminate(info->name);
  terminate(info->description);
  if (Failure failure = checked("MPI_T_source_get_info", rc)) return failure;
  return releaseInfo(&objectInfo);
}

Failure countCategoryEvents(int index, int* count) {
  *count = 0;
  return checked("MPI_T_category_get_num_events", MPI_T_category_get_num_events(index, count));
}

Failure readCategoryEvents(int index, int count, int* indices) {
  return checked("MPI_T_category_get_events", MPI_T_category_get_events(index, count, indices));
}

#else

// Without the event calls the library declares no event type, no source,
// and no category lists one.

bool libraryHasEvents() { return false; }

Failure countEvents(int* count) {
  *count = 0;
  return Failure();
}

Failure readEvent(int /*index*/, EventInfo* info) {
  clear(info->name, &info->nameLen);
  clear(info->description, &info->descLen);
  info->numElements = 0;
  return Failure();
}

Failure countSources(int* count) {
  *count = 0;
  return Failure();
}

Failure readSource(int /*index*/, SourceInfo* info) {
  clear(info->name, &info->nameLen);
  clear(info->description, &info->descLen);
  return Failure();
}

Failure countCategoryEvents(int /*index*/, int* count) {
  *count = 0;
  return Failure();
}

Failure readCategoryEvents(int /*index*/, int /*count*/, int* /*indices*/) { return Failure(); }

#endif
