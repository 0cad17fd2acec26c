/*
 * Turns one variable's read result into JSON, as the value itself or as the reason there is none.
 * Both writers go by the same state, so a read value has a null reason and an unread one a null
 * value. The texts built here grow in a memory stream and belong to the caller, who frees them.
 */
#include "json_value.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "nevi_info/model/ranks_model/readings.h"

namespace {

void writeElement(JsonWriter& json, const VariableRecord& record, int i) {
  const VariableValue& value = record.value;
  switch (value.kind) {
    case ElementKind::SIGNED:
      json.integer(value.integers[i]);
      break;
    case ElementKind::UNSIGNED:
      json.unsignedInteger(value.unsignedIntegers[i]);
      break;
    case ElementKind::REAL:
      // Both real types are held in reals; the flag tells the writer which values came from a
      // float.
      json.real(value.reals[i], record.info.datatype == MPI_FLOAT);
      break;
    case ElementKind::BOOLEAN:
      json.boolean(value.booleans[i] != 0);
      break;
    default:
      json.null();
      break;
  }
}

}  // namespace

void writeValue(JsonWriter& json, const VariableRecord& record) {
  const VariableValue& value = record.value;
  if (value.state != ValueState::READ) {
    json.null();
  } else if (value.kind == ElementKind::TEXT) {
    json.string(value.text);
  } else if (value.count == 1) {
    // One element is written bare, any other count as an array: 1 gives 5, 2 gives [5,6] and 0
    // gives [].
    writeElement(json, record, 0);
  } else {
    json.beginArray();
    for (int i = 0; i < value.count; ++i) writeElement(json, record, i);
    json.endArray();
  }
}

char* failureText(const Failure& failure) {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  if (stream == nullptr) return nullptr;
  writeFailure(stream, failure);
  // Closing flushes the stream and settles the text pointer, so it must come before the return.
  std::fclose(stream);
  return text;
}

void writeValueError(JsonWriter& json, const VariableValue& value) {
  switch (value.state) {
    case ValueState::READ:
      json.null();
      return;
    case ValueState::PER_OBJECT:
      json.string("bound to an MPI object");
      return;
    case ValueState::UNKNOWN_TYPE:
      json.string("a datatype whose value cannot be read");
      return;
    case ValueState::UNWRITTEN:
      json.string(UNWRITTEN_REASON);
      return;
    default: {
      char* text = failureText(value.failure);
      // The failure text is null when its stream could not be opened; the fixed sentence stands
      // in, and free accepts the null.
      json.string(text != nullptr ? text : "out of memory");
      std::free(text);
      return;
    }
  }
}

const char* levelName(Level level) {
  // The highest threshold is tested first, since a hidden level also passes the expert test.
  if (level >= LEVEL_HIDDEN) return "hidden";
  if (level >= LEVEL_EXPERT) return "expert";
  return "basic";
}

char* printed(const char* format, ...) {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  if (stream == nullptr) return nullptr;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stream, format, arguments);
  va_end(arguments);
  std::fclose(stream);
  return text;
}
