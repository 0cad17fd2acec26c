#pragma once

// The one place that writes JSON, through json-c. Texts from the library may
// hold any byte; they are made valid UTF-8 here, before json-c escapes
// quotes and control characters, so every document parses whatever the
// library handed over.

#include <json-c/json.h>

#include <cstddef>
#include <cstdio>

/// Copies `length` bytes of `text` into `out` as valid UTF-8: every byte that
/// is not part of a well-formed sequence becomes U+FFFD. `out` must hold
/// 3 * `length` + 1 bytes; the result is NUL-terminated. Returns its length.
std::size_t validUtf8(const char* text, std::size_t length, char* out);

/// A JSON string of the NUL-terminated `text`, made valid UTF-8; JSON null
/// when `text` is null. Returns null only when memory runs out.
json_object* jsonText(const char* text);

/// Writes `document` to `stream`, indented, with a closing newline.
/// Returns 0, or -1 when it cannot be serialised.
int writeJson(std::FILE* stream, json_object* document);
