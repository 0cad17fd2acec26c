#pragma once

// The members every JSON document of the program begins with, whatever it
// holds: the program, the library, and the operation asked for.

#include "nevi_info/base/json/json.h"

struct DocumentHead {
  const char* library;     // the library's version line, or null when unread
  const char* mpiVersion;  // "3.1", or null when unread
  const char* operation;
  const char* query;  // the operation's argument, or null
  const char* level;
};

/// Writes `program`, `library`, `operation`, `query` and `level` into the
/// document's open top-level object.
void writeDocumentHead(JsonWriter& json, const DocumentHead& head);
