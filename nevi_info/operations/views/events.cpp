/*
 * Lists the MPI event types and then the event sources through a Printer, or only the event types
 * that a name or a word selects. showEvents settles the cases that end early, then lets
 * walkEntries read each type into one reused EventRecord and pass the wanted ones to printEvent. A
 * failed read ends the run and is returned; what was already printed stays.
 */
#include "nevi_info/operations/views/events.h"

#include "nevi_info/library/mpit/events.h"
#include "nevi_info/library/mpit/mpit.h"
#include "nevi_info/model/variables/objects.h"
#include "walk.h"

namespace {

Failure printEvent(Printer& printer, EventRecord* record) {
  for (int i = 0; i < record->info.numElements; ++i) {
    record->datatypes[i] = datatypeName(record->info.datatypes[i], record->datatypeBuffers[i]);
  }
  // Kept, not returned at once: the event is still printed when its enumeration cannot be read,
  // and only then does the failure go back and end the walk.
  const Failure failure = readEnumerationOf(record->info.enumtype, &record->enumeration);
  printer.event(*record);
  return failure;
}

Failure showSources(Printer& printer, int count) {
  if (count > 0) printer.sourcesHeading();
  SourceRecord record{};
  for (int index = 0; index < count; ++index) {
    record.index = index;
    if (Failure failure = readSource(index, &record.info)) return failure;
    printer.source(record);
  }
  return Failure();
}

// Both counts first: with neither an event type nor a source, one line
// says so.
Failure countBoth(int* events, int* sources) {
  if (Failure failure = countEvents(events)) return failure;
  if (*events < 0) return impossibleCount("MPI_T_event_get_num", "number of event types", *events);
  if (Failure failure = countSources(sources)) return failure;
  if (*sources < 0) return impossibleCount("MPI_T_source_get_num", "number of sources", *sources);
  return Failure();
}

// The event types in index order: every one, the one named `name`, or
// those holding `word`.
Failure walkEvents(Printer& printer, int count, const char* name, const char* word,
                   Suggestions* suggestions) {
  EventRecord record{};
  return walkEntries(count, name, word, suggestions, &record, readEvent,
                     [&](EventRecord* shown) { return printEvent(printer, shown); });
}

}  // namespace

Failure showEvents(Printer& printer, const char* name, const char* word, Suggestions* suggestions) {
  // Asked before the session opens, since a library without events needs only its MPI version
  // read.
  if (!libraryHasEvents()) {
    // Which standard the library implements says why it has none.
    int major = 0;
    int minor = 0;
    if (Failure failure = readStandardVersion(&major, &minor)) return failure;
    printer.eventsMissing(major, minor);
    return Failure();
  }
  ToolSession session(CrashNotice::SAY);
  if (name != nullptr || word != nullptr) {
    int count = 0;
    if (Failure failure = countEvents(&count)) return failure;
    return walkEvents(printer, count, name, word, suggestions);
  }
  int count = 0;
  int sources = 0;
  if (Failure failure = countBoth(&count, &sources)) return failure;
  // With 0 event types and 3 sources this does not return: the events heading is skipped, the walk
  // has nothing to print, and the sources follow.
  if (count == 0 && sources == 0) {
    printer.noneDeclared();
    return Failure();
  }
  if (count > 0) printer.eventsHeading();
  if (Failure failure = walkEvents(printer, count, nullptr, nullptr, suggestions)) return failure;
  return showSources(printer, sources);
}
