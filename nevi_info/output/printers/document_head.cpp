/*
 * Writes the opening members of a JSON document in a fixed order, into an object that the caller
 * has opened and must close, so that the caller's own members can follow.
 */
#include "nevi_info/output/printers/document_head.h"

void writeDocumentHead(JsonWriter& json, const DocumentHead& head) {
  json.key("program");
  json.beginObject();
  json.key("name");
  json.string("nevi_info");
  json.key("version");
  json.string(NEVI_INFO_VERSION);
  json.endObject();
  json.key("library");
  json.beginObject();
  json.key("version");
  json.string(head.library);
  json.key("mpi_version");
  json.string(head.mpiVersion);
  json.endObject();
  json.key("operation");
  json.string(head.operation);
  json.key("query");
  json.string(head.query);
  json.key("level");
  json.string(head.level);
}
