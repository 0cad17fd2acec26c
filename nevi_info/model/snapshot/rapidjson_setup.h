#pragma once

// RapidJSON as the snapshot readers use it: its allocation hooks on malloc,
// set before its headers are read.

#include <cstddef>
#include <cstdlib>
#include <new>

// The reader keeps its own stack with malloc: the program carries no C++
// runtime, so no operator new may be reached. The reader is handed its
// allocator, so these are never called; they only have to compile.
template <typename T>
T* rapidjsonNew() {
  void* room = std::malloc(sizeof(T));
  return room != nullptr ? ::new (room) T() : nullptr;
}
// RapidJSON's hooks for its allocations are macros by its own design.
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define RAPIDJSON_NEW(x) rapidjsonNew<decltype(x)>()
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define RAPIDJSON_DELETE(x) std::free(x)
#include <rapidjson/error/error.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

struct SnapshotError;

/// The line and column of byte `offset` of the document `data`, into `error`.
void placeOf(const char* data, std::size_t size, std::size_t offset, SnapshotError* error);

/// What the reader expected where the text stopped being JSON.
const char* expectedText(rapidjson::ParseErrorCode code);
