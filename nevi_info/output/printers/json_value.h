#pragma once

// A control variable's value as the JSON documents hold it: the value, and
// why there is none when the library gave none.

#include "nevi_info/base/error/failure.h"
#include "nevi_info/base/json/json.h"
#include "nevi_info/model/variables/record.h"

/// The value: a number, a boolean, a text or an array of elements; null
/// when none was read.
void writeValue(JsonWriter& json, const VariableRecord& record);

/// Why the value is null: null when it was read.
void writeValueError(JsonWriter& json, const VariableValue& value);

/// A failure's sentence as a NUL-terminated text, or null when memory ran
/// out; the caller frees it.
char* failureText(const Failure& failure);

/// The level's word in a document: "basic", "expert" or "hidden".
const char* levelName(Level level);

/// A NUL-terminated text made with printf, or null when memory ran out;
/// the caller frees it.
char* printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
