#include "nevi_info/model/snapshot/snapshot.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nevi_info/base/json/members.h"
#include "nevi_info/model/ranks_model/readings.h"
#include "rapidjson_setup.h"

namespace {

// How deep a snapshot nests (five levels), with room for what later
// versions may add; deeper is hostile.
constexpr int MAX_DEPTH = 32;
// Names the libraries give are far shorter; a text past these is no
// snapshot's.
constexpr std::size_t MAX_NAME = 4096;
constexpr std::size_t MAX_TEXT = std::size_t{1} << 20;

// The fields of each kind are the members the JSON printer writes, by the
// same table (nevi_info/base/json/members.h).
struct KindFields {
  const char* array;  // the document's member listing the kind
  const char* name;   // the kind in the report
  const char* singular;
  const char* const* fields;
  int fieldCount;
  int description;
  int datatype;
  unsigned nested;  // the fields that hold arrays or objects, one bit each
};

const KindFields KINDS[KIND_COUNT] = {
    {VARIABLES_MEMBER, "control variables", "control variable", VARIABLE_MEMBERS,
     VARIABLE_MEMBER_COUNT, VARIABLE_DESCRIPTION, VARIABLE_DATATYPE,
     1U << VARIABLE_ENUMERATION | 1U << VARIABLE_CATEGORIES},
    {CATEGORIES_MEMBER, "categories", "category", CATEGORY_MEMBERS, CATEGORY_MEMBER_COUNT,
     CATEGORY_DESCRIPTION, -1,
     1U << CATEGORY_VARIABLES | 1U << CATEGORY_SUBCATEGORIES | 1U << CATEGORY_PERFORMANCE_VARIABLES |
         1U << CATEGORY_EVENTS},
    {PERFORMANCE_VARIABLES_MEMBER, "performance variables", "performance variable",
     PERFORMANCE_MEMBERS, PERFORMANCE_MEMBER_COUNT, PERFORMANCE_DESCRIPTION, PERFORMANCE_DATATYPE,
     1U << PERFORMANCE_ENUMERATION},
    {EVENTS_MEMBER, "event types", "event type", EVENT_MEMBERS, EVENT_MEMBER_COUNT,
     EVENT_DESCRIPTION, -1, 1U << EVENT_ELEMENTS | 1U << EVENT_ENUMERATION},
};

static_assert(VARIABLE_MEMBER_COUNT <= MAX_FIELDS && CATEGORY_MEMBER_COUNT <= MAX_FIELDS &&
              PERFORMANCE_MEMBER_COUNT <= MAX_FIELDS && EVENT_MEMBER_COUNT <= MAX_FIELDS);

int fieldIndex(SnapshotKind kind, const char* key, std::size_t length) {
  for (int f = 0; f < KINDS[kind].fieldCount; ++f) {
    if (std::strlen(KINDS[kind].fields[f]) == length &&
        std::memcmp(KINDS[kind].fields[f], key, length) == 0) {
      return f;
    }
  }
  return -1;
}

bool is(const char* key, std::size_t length, const char* name) {
  return std::strlen(name) == length && std::memcmp(key, name, length) == 0;
}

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

class Handler {
 public:
  Handler(Snapshot* snapshot, const rapidjson::MemoryStream* stream)
      : snapshot_(snapshot), stream_(stream) {}

  bool Null() { return settled(scalar({"null", 4, false, true})); }
  bool Bool(bool value) {
    return settled(scalar({value ? "true" : "false", value ? 4U : 5U, false, false}));
  }
  // Numbers arrive as written (kParseNumbersAsStringsFlag): these never run.
  static bool Int(int /*number*/) { return false; }
  static bool Uint(unsigned /*number*/) { return false; }
  static bool Int64(std::int64_t /*number*/) { return false; }
  static bool Uint64(std::uint64_t /*number*/) { return false; }
  static bool Double(double /*number*/) { return false; }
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

  bool failed() const { return message_[0] != '\0'; }
  const char* message() const { return message_; }
  std::size_t offset() const { return offset_; }
  bool finish();

 private:
  // Where the value being read starts: past the blanks, ':' and ',' that
  // follow what was read before it.
  std::size_t valueStart() const {
    std::size_t at = readTo_;
    const auto size = static_cast<std::size_t>(stream_->end_ - stream_->begin_);
    while (at < size && stream_->begin_[at] != '\0' &&
           std::strchr(" \t\r\n:,", stream_->begin_[at]) != nullptr) {
      ++at;
    }
    return at;
  }
  bool settled(bool result, std::size_t bracket = 0) {
    if (result) readTo_ = stream_->Tell() + bracket;
    return result;
  }
  bool fail(const char* format, const char* what = "") {
    offset_ = valueStart();
    std::snprintf(message_, sizeof message_, format, what);
    return false;
  }
  bool noMemory() { return fail("expected a snapshot that fits in memory%s"); }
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
  const rapidjson::MemoryStream* stream_;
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
  std::size_t offset_ = 0;
  std::size_t readTo_ = 0;  // the end of what was read so far
  char message_[sizeof(SnapshotError::message)] = {};
};

bool Handler::keep(const char* text, std::size_t length, std::uint32_t* position) {
  if (length > MAX_TEXT) return fail("expected a text of at most 1 MiB%s");
  if (!snapshot_->texts.add(text, length, position)) return noMemory();
  return true;
}

bool Handler::keepTextOrNull(const Scalar& value, std::uint32_t* position) {
  if (value.isNull) {
    *position = NULL_TEXT;
    return true;
  }
  if (!value.isString) return fail("expected a text or null%s");
  return keep(value.text, value.length, position);
}

void Handler::takeKey(const char* key, std::size_t length) {
  if (depth_ == 1) {
    rootKey(key, length);
  } else if (depth_ == 2 && member_ == Member::LIBRARY) {
    libraryVersion_ = is(key, length, "version");
    libraryStandard_ = is(key, length, "mpi_version");
  } else if (depth_ == 2 && member_ == Member::ERROR) {
    errorMessage_ = is(key, length, "message");
  } else if (depth_ == 3 && inEntry_) {
    entryKey(key, length);
  }
  // A nested object is laid out by its values alone.
}

void Handler::rootKey(const char* key, std::size_t length) {
  static const struct {
    const char* name;
    Member member;
  } MEMBERS[] = {{"library", Member::LIBRARY},   {"host", Member::HOST},
                 {"time", Member::TIME},         {"operation", Member::OPERATION},
                 {"unstable", Member::UNSTABLE}, {"changed", Member::CHANGED},
                 {"error", Member::ERROR}};
  member_ = Member::SKIP;
  for (const auto& known : MEMBERS) {
    if (is(key, length, known.name)) member_ = known.member;
  }
  for (int k = 0; k < KIND_COUNT; ++k) {
    // A listing's document holds an empty list of categories, which says
    // nothing about the library's.
    if (k == CATEGORIES && listing_) continue;
    if (is(key, length, KINDS[k].array)) {
      member_ = Member::OBJECTS;
      kind_ = static_cast<SnapshotKind>(k);
    }
  }
}

void Handler::entryKey(const char* key, std::size_t length) {
  entryMember_ = EntryMember::NONE;
  field_ = -1;
  const bool control = kind_ == CONTROL_VARIABLES && member_ == Member::OBJECTS;
  if (is(key, length, "name")) {
    entryMember_ = EntryMember::NAME;
  } else if (member_ == Member::CHANGED) {
    if (is(key, length, "default")) entryMember_ = EntryMember::DEFAULT;
    if (is(key, length, "source")) entryMember_ = EntryMember::SOURCE;
  } else if (control && is(key, length, "own_name")) {
    entryMember_ = EntryMember::OWN_NAME;
  } else if (control && is(key, length, "value_text")) {
    entryMember_ = EntryMember::VALUE_TEXT;
    field_ = VALUE_FIELD;
  } else if (control && is(key, length, "value_error")) {
    entryMember_ = EntryMember::VALUE_ERROR;
    field_ = VALUE_FIELD;
  } else if (control && is(key, length, "value")) {
    entryMember_ = EntryMember::VALUE;
  } else {
    field_ = fieldIndex(kind_, key, length);
    if (field_ >= 0) entryMember_ = EntryMember::FIELD;
  }
  if (field_ >= 0) snapshot_->hasField[kind_][field_] = true;
}

bool Handler::rendered(const char* text, std::size_t length) {
  if (render_.size() + length > MAX_TEXT) return fail("expected a text of at most 1 MiB%s");
  if (!render_.append(text, length)) return noMemory();
  return true;
}

// A nested value's elements are laid out "a, b", an object's values "a=b".
bool Handler::separated() {
  const int level = renderDepth_;
  const bool started = renderStarted_[level];
  renderStarted_[level] = true;
  if (!started) return true;
  return renderArray_[level] ? rendered(", ", 2) : rendered("=", 1);
}

bool Handler::scalar(const Scalar& value) {
  if (renderDepth_ > 0) return separated() && rendered(value.text, value.length);
  switch (depth_) {
    case 0:
      return fail("expected an object holding a snapshot%s");
    case 1:
      return rootScalar(value);
    case 2:
      return memberScalar(value);
    case 3:
      return !inEntry_ || entryScalar(value);
    default:
      return true;
  }
}

bool Handler::rootScalar(const Scalar& value) {
  switch (member_) {
    case Member::OPERATION:
      if (value.isString && is(value.text, value.length, "ranks")) {
        return fail(
            "expected a snapshot, not the report of -ranks, which holds no values (a job's "
            "snapshot is -ranks -snapshot)%s");
      }
      if (!value.isString ||
          (!is(value.text, value.length, "list") && !is(value.text, value.length, "snapshot"))) {
        return fail(
            "expected a snapshot (nevi_info -snapshot), not the document of another "
            "operation%s");
      }
      listing_ = is(value.text, value.length, "list");
      return true;
    case Member::HOST:
      return keepTextOrNull(value, &snapshot_->host);
    case Member::TIME:
      return keepTextOrNull(value, &snapshot_->time);
    case Member::LIBRARY:
      return fail("expected an object naming the library%s");
    case Member::OBJECTS:
    case Member::UNSTABLE:
    case Member::CHANGED:
      // A library without the event calls lists none: null, not a list.
      return value.isNull || fail("expected an array or null%s");
    default:
      return true;
  }
}

bool Handler::memberScalar(const Scalar& value) {
  switch (member_) {
    case Member::LIBRARY:
      if (libraryVersion_) return keepTextOrNull(value, &snapshot_->library);
      if (libraryStandard_) return keepTextOrNull(value, &snapshot_->mpiVersion);
      return true;
    case Member::ERROR:
      return !errorMessage_ || keepTextOrNull(value, &snapshot_->error);
    case Member::UNSTABLE: {
      if (!value.isString) return fail("expected the name of a variable%s");
      if (value.length > MAX_NAME) return fail("expected a name of at most 4096 bytes%s");
      std::uint32_t position = 0;
      return keep(value.text, value.length, &position) &&
             (snapshot_->unstable.push(position) || noMemory());
    }
    case Member::OBJECTS:
    case Member::CHANGED:
      return fail("expected an object for each %s", entryWord());
    default:
      return true;
  }
}

bool Handler::entryScalar(const Scalar& value) {
  switch (entryMember_) {
    case EntryMember::NAME:
    case EntryMember::OWN_NAME:
      if (!value.isString) return fail("expected a text as the name%s");
      if (value.length > MAX_NAME) return fail("expected a name of at most 4096 bytes%s");
      return keep(value.text, value.length,
                  entryMember_ == EntryMember::NAME ? &entry_.name : &ownName_);
    case EntryMember::DEFAULT:
      return keepTextOrNull(value, &setting_.defaultValue);
    case EntryMember::SOURCE:
      return keepTextOrNull(value, &setting_.source);
    case EntryMember::VALUE_ERROR:
      // The reason stands in for a value that could not be read, as -values
      // shows it.
      if (value.isNull) return true;
      if (!value.isString) return fail("expected a text or null%s");
      unwritten_ = value.length == sizeof UNWRITTEN_REASON - 1 &&
                   std::memcmp(value.text, UNWRITTEN_REASON, value.length) == 0;
      if (entry_.fields[VALUE_FIELD] != ABSENT && entry_.fields[VALUE_FIELD] != NULL_TEXT) {
        return true;
      }
      render_.clear();
      return rendered("(", 1) && rendered(value.text, value.length) && rendered(")", 1) &&
             keep(render_.data(), render_.size(), &entry_.fields[VALUE_FIELD]);
    case EntryMember::VALUE_TEXT:
    case EntryMember::FIELD:
      if (value.isNull) {
        entry_.fields[field_] = NULL_TEXT;
        return true;
      }
      return keep(value.text, value.length, &entry_.fields[field_]);
    default:
      return true;
  }
}

bool Handler::start(bool array) {
  if (++depth_ > MAX_DEPTH) return fail("expected at most 32 levels of nesting%s");
  if (renderDepth_ > 0) return nestedStart(array);
  switch (depth_) {
    case 1:
      return !array || fail("expected an object holding a snapshot%s");
    case 2:
      return memberStart(array);
    case 3:
      return entryStart(array);
    case 4:
      return !inEntry_ || renderStart(array);
    default:
      return true;
  }
}

bool Handler::memberStart(bool array) {
  switch (member_) {
    case Member::LIBRARY:
      if (array) return fail("expected an object naming the library%s");
      sawLibrary_ = true;
      return true;
    case Member::OBJECTS:
      if (!array) return fail("expected an array%s");
      if (snapshot_->listed[kind_]) return fail("expected the %s listed once", KINDS[kind_].name);
      snapshot_->listed[kind_] = true;
      sawVariables_ = sawVariables_ || kind_ == CONTROL_VARIABLES;
      return true;
    case Member::UNSTABLE:
      snapshot_->listsUnstable = true;
      return array || fail("expected an array%s");
    case Member::CHANGED:
      snapshot_->listsSettings = true;
      return array || fail("expected an array%s");
    case Member::HOST:
    case Member::TIME:
    case Member::OPERATION:
      return fail("expected a text%s");
    default:
      return true;
  }
}

bool Handler::entryStart(bool array) {
  if (member_ == Member::UNSTABLE) return fail("expected the name of a variable%s");
  if (member_ != Member::OBJECTS && member_ != Member::CHANGED) return true;
  if (array) return fail("expected an object for each %s", entryWord());
  inEntry_ = true;
  entry_.name = ABSENT;
  for (std::uint32_t& field : entry_.fields) field = ABSENT;
  entry_.offset = static_cast<std::uint32_t>(stream_->Tell());
  setting_ = SnapshotSetting{ABSENT, ABSENT, ABSENT};
  ownName_ = ABSENT;
  unwritten_ = false;
  entryMember_ = EntryMember::NONE;
  return true;
}

// A field's nested value begins: it is laid out as one text.
bool Handler::renderStart(bool array) {
  switch (entryMember_) {
    case EntryMember::NAME:
    case EntryMember::OWN_NAME:
      return fail("expected a text as the name%s");
    case EntryMember::NONE:
      field_ = -1;
      break;
    case EntryMember::VALUE:
      // The value is read from value_text; its own shape is checked all the
      // same, so that a document holding something else is never read as one.
      if (!array) {
        return fail(
            "expected a number, a text, true, false, null or an array of them as the value%s");
      }
      field_ = -1;
      break;
    case EntryMember::FIELD:
      if ((KINDS[kind_].nested >> field_ & 1U) == 0) {
        return fail("expected a text, a number, true, false or null as the %s",
                    KINDS[kind_].fields[field_]);
      }
      break;
    default:
      return fail("expected a text or null%s");
  }
  render_.clear();
  renderDepth_ = 1;
  renderArray_[1] = array;
  renderStarted_[1] = false;
  return true;
}

bool Handler::nestedStart(bool array) {
  if (entryMember_ == EntryMember::VALUE) {
    return fail("expected a number, a text, true, false or null for each element of the value%s");
  }
  if (!separated() || (array && !rendered("[", 1))) return false;
  ++renderDepth_;
  renderArray_[renderDepth_] = array;
  renderStarted_[renderDepth_] = false;
  return true;
}

bool Handler::end() {
  --depth_;
  if (renderDepth_ > 0) {
    if (renderDepth_ > 1 && renderArray_[renderDepth_] && !rendered("]", 1)) return false;
    --renderDepth_;
    if (renderDepth_ == 0 && field_ >= 0) {
      return keep(render_.data(), render_.size(), &entry_.fields[field_]);
    }
    return true;
  }
  if (depth_ == 2 && inEntry_) {
    inEntry_ = false;
    return finishEntry();
  }
  return true;
}

bool Handler::finishEntry() {
  if (ownName_ != ABSENT) entry_.name = ownName_;
  if (entry_.name == ABSENT) {
    return fail("expected a name for each %s", entryWord());
  }
  if (member_ == Member::CHANGED) {
    setting_.name = entry_.name;
    return snapshot_->settings.push(setting_) || noMemory();
  }
  // A value the library did not write tells snapshots apart only by what a
  // buffer held: it is left out as an unstable one is.
  if (unwritten_ && !snapshot_->unstable.push(entry_.name)) return noMemory();
  return snapshot_->objects[kind_].push(entry_) || noMemory();
}

bool Handler::finish() {
  if (!sawLibrary_) return fail("expected a \"library\" member naming the library%s");
  if (!sawVariables_) {
    return fail("expected a \"variables\" member listing the control variables%s");
  }
  return true;
}

bool nameBefore(const Snapshot& snapshot, std::uint32_t a, std::uint32_t b) {
  return std::strcmp(snapshot.texts.at(a), snapshot.texts.at(b)) < 0;
}

// Sorts the objects by name; false with the place of a name listed twice.
bool sortObjects(Snapshot* snapshot, const char* data, std::size_t size, SnapshotError* error) {
  for (int k = 0; k < KIND_COUNT; ++k) {
    Array<SnapshotObject>& objects = snapshot->objects[k];
    // Of one name listed twice, the one met first sorts first: std::sort
    // needs no memory, where std::stable_sort would ask the C++ runtime.
    std::sort(
        objects.begin(), objects.end(), [&](const SnapshotObject& a, const SnapshotObject& b) {
          const int order = std::strcmp(snapshot->texts.at(a.name), snapshot->texts.at(b.name));
          return order != 0 ? order < 0 : a.offset < b.offset;
        });
    for (std::size_t i = 1; i < objects.size(); ++i) {
      if (std::strcmp(snapshot->texts.at(objects[i - 1].name),
                      snapshot->texts.at(objects[i].name)) != 0) {
        continue;
      }
      const SnapshotObject& later = objects[i];
      placeOf(data, size, later.offset, error);
      std::snprintf(error->message, sizeof error->message,
                    "expected each %s once, found %.200s again", KINDS[k].singular,
                    snapshot->texts.at(later.name));
      return false;
    }
  }
  std::sort(snapshot->unstable.begin(), snapshot->unstable.end(),
            [&](std::uint32_t a, std::uint32_t b) { return nameBefore(*snapshot, a, b); });
  std::sort(snapshot->settings.begin(), snapshot->settings.end(),
            [&](const SnapshotSetting& a, const SnapshotSetting& b) {
              const int order = std::strcmp(snapshot->texts.at(a.name), snapshot->texts.at(b.name));
              return order != 0 ? order < 0 : a.name < b.name;
            });
  return true;
}

}  // namespace

const char* fieldName(SnapshotKind kind, int field) {
  return field >= 0 && field < KINDS[kind].fieldCount ? KINDS[kind].fields[field] : nullptr;
}

const char* kindName(SnapshotKind kind) { return KINDS[kind].name; }

int descriptionField(SnapshotKind kind) { return KINDS[kind].description; }

int datatypeField(SnapshotKind kind) { return KINDS[kind].datatype; }

bool readSnapshot(const char* data, std::size_t size, Snapshot* snapshot, SnapshotError* error) {
  std::uint32_t none = 0;
  if (!snapshot->texts.add("(none)", &none)) {
    std::snprintf(error->message, sizeof error->message, "expected a snapshot that fits in memory");
    return false;
  }
  rapidjson::MemoryStream stream(data, size);
  Handler handler(snapshot, &stream);
  rapidjson::CrtAllocator allocator;
  rapidjson::Reader reader(&allocator);
  // Numbers are kept as written: a value compares as the text the library gave.
  constexpr unsigned FLAGS = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
  const rapidjson::ParseResult result = reader.Parse<FLAGS>(stream, handler);
  if (handler.failed()) {
    placeOf(data, size, handler.offset(), error);
    std::snprintf(error->message, sizeof error->message, "%s", handler.message());
    return false;
  }
  if (result.IsError()) {
    placeOf(data, size, result.Offset(), error);
    std::snprintf(error->message, sizeof error->message, "%s", expectedText(result.Code()));
    return false;
  }
  if (!handler.finish()) {
    placeOf(data, size, size, error);
    std::snprintf(error->message, sizeof error->message, "%s", handler.message());
    return false;
  }
  return sortObjects(snapshot, data, size, error);
}

const SnapshotObject* findObject(const Snapshot& snapshot, SnapshotKind kind, const char* name) {
  const Array<SnapshotObject>& objects = snapshot.objects[kind];
  const SnapshotObject* found = std::lower_bound(
      objects.begin(), objects.end(), name, [&](const SnapshotObject& object, const char* wanted) {
        return std::strcmp(snapshot.texts.at(object.name), wanted) < 0;
      });
  if (found == objects.end() || std::strcmp(snapshot.texts.at(found->name), name) != 0) {
    return nullptr;
  }
  return found;
}

bool isUnstable(const Snapshot& snapshot, const char* name) {
  const std::uint32_t* found =
      std::lower_bound(snapshot.unstable.begin(), snapshot.unstable.end(), name,
                       [&](std::uint32_t position, const char* wanted) {
                         return std::strcmp(snapshot.texts.at(position), wanted) < 0;
                       });
  return found != snapshot.unstable.end() && std::strcmp(snapshot.texts.at(*found), name) == 0;
}

const SnapshotSetting* findSetting(const Snapshot& snapshot, const char* name) {
  const SnapshotSetting* found =
      std::lower_bound(snapshot.settings.begin(), snapshot.settings.end(), name,
                       [&](const SnapshotSetting& setting, const char* wanted) {
                         return std::strcmp(snapshot.texts.at(setting.name), wanted) < 0;
                       });
  if (found == snapshot.settings.end() || std::strcmp(snapshot.texts.at(found->name), name) != 0) {
    return nullptr;
  }
  return found;
}
