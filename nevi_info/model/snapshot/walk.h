#pragma once

// The walk of a snapshot document: RapidJSON's reader hands each key,
// scalar and bracket to the handler, which keeps what the snapshot holds
// and refuses what no snapshot holds. Private to the snapshot room.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "document_place.h"
#include "fields.h"
#include "nevi_info/model/snapshot/snapshot.h"
#include "rapidjson_setup.h"

// What the top-level member being read holds.
enum class Member { NONE, LIBRARY, HOST, TIME, OPERATION, OBJECTS, UNSTABLE, CHANGED, ERROR, SKIP };

// An entry's member being read.
enum class EntryMember {
  NONE,
  NAME,
  OWN_NAME,
  FIELD,
  VALUE,
  VALUE_TEXT,
  VALUE_ERROR,
  DEFAULT,
  SOURCE
};

// A scalar as it arrived: its text as written, and what kind it was.
struct Scalar {
  const char* text;
  std::size_t length;
  bool isString;
  bool isNull;
};

class SnapshotHandler : public DocumentPlace {
 public:
  SnapshotHandler(Snapshot* snapshot, const rapidjson::MemoryStream* stream)
      : DocumentPlace(stream), snapshot_(snapshot) {}

  bool Null() { return settled(scalar({"null", 4, false, true})); }
  bool Bool(bool value) {
    return settled(scalar({value ? "true" : "false", value ? 4U : 5U, false, false}));
  }
  bool RawNumber(const char* text, rapidjson::SizeType length, bool /*copy*/) {
    return settled(scalar({text, length, false, false}));
  }
  bool String(const char* text, rapidjson::SizeType length, bool /*copy*/) {
    return settled(scalar({text, length, true, false}));
  }
  bool Key(const char* key, rapidjson::SizeType length, bool /*copy*/) {
    takeKey(key, length);
    return settled(true);
  }
  // The iterative reader calls these before it takes the bracket: the
  // stream stands on it.
  bool StartObject() { return settled(start(false), 1); }
  bool EndObject(rapidjson::SizeType /*members*/) { return settled(end(), 1); }
  bool StartArray() { return settled(start(true), 1); }
  bool EndArray(rapidjson::SizeType /*elements*/) { return settled(end(), 1); }

  bool finish();

 private:
  // What an entry of the array being read is.
  const char* entryWord() const {
    return member_ == Member::CHANGED ? "variable that differs from its default"
                                      : KINDS[kind_].singular;
  }
  void takeKey(const char* key, std::size_t length);
  void rootKey(const char* key, std::size_t length);
  void entryKey(const char* key, std::size_t length);
  bool scalar(const Scalar& value);
  bool rootScalar(const Scalar& value);
  bool memberScalar(const Scalar& value);
  bool entryScalar(const Scalar& value);
  bool start(bool array);
  bool memberStart(bool array);
  bool entryStart(bool array);
  bool renderStart(bool array);
  bool nestedStart(bool array);
  bool end();
  bool rendered(const char* text, std::size_t length);
  bool separated();
  bool keep(const char* text, std::size_t length, std::uint32_t* position);
  bool keepTextOrNull(const Scalar& value, std::uint32_t* position);
  bool finishEntry();

  Snapshot* snapshot_;
  int depth_ = 0;
  Member member_ = Member::NONE;
  SnapshotKind kind_ = CONTROL_VARIABLES;
  bool libraryVersion_ = false;  // inside "library": the member is "version"
  bool libraryStandard_ = false;
  bool errorMessage_ = false;  // inside "error": the member is "message"
  bool sawVariables_ = false;
  bool sawLibrary_ = false;
  bool listing_ = false;  // the document of -json -e -values
  // The entry being read (depth 3 of an array of objects).
  bool inEntry_ = false;
  SnapshotObject entry_{};
  SnapshotSetting setting_{};
  std::uint32_t ownName_ = ABSENT;
  bool unwritten_ = false;  // the entry's value was not written by the library
  EntryMember entryMember_ = EntryMember::NONE;
  int field_ = -1;
  // A nested value being laid out as text: the containers open in it (true
  // for an array) and whether each has had an element.
  Array<char> render_;
  int renderDepth_ = 0;
  bool renderArray_[MAX_DEPTH + 2] = {};
  bool renderStarted_[MAX_DEPTH + 2] = {};
};
