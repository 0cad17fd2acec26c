/*
 * Turns a job snapshot document into one Snapshot per group of processes, in a single pass over
 * the parser's events. JobHandler keeps a stack with the place and the latest key of each open
 * container: start and end push and pop it, and scalar files a value by the two on top. Entries
 * and groups are checked when they close, as their members may come in any order. Texts shared by
 * the groups wait for finish, which runs after a complete parse, and readJobSnapshot then sorts
 * the groups.
 */
#include "nevi_info/model/snapshot/job.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "document_place.h"
#include "job_groups.h"
#include "rapidjson_setup.h"

namespace {

// Where a container of the document stands: the parts of a job snapshot
// that are read, and everything else, passed over whatever it holds.
enum class Place { ROOT, LIBRARY, JOB, GROUPS, GROUP, LIST, ENTRY, SKIPPED };

// The members read, by their names in the document.
enum class Member {
  OTHER,
  LIBRARY,
  VERSION,
  MPI_VERSION,
  TIME,
  OPERATION,
  JOB,
  GROUPS,
  RANKS,
  HOSTS,
  FAILURE,
  VARIABLES,
  SETTINGS,
  NAME,
  VALUE,
  SCOPE,
  UNSTABLE
};

// Serves both ways: keyOf finds the key for a name, and memberName finds the name to put in a
// message. OTHER has no row, so memberName falls back to a general word for it.
const struct {
  const char* name;
  Member key;
} KEYS[] = {{"library", Member::LIBRARY},
            {"version", Member::VERSION},
            {"mpi_version", Member::MPI_VERSION},
            {"time", Member::TIME},
            {"operation", Member::OPERATION},
            {"job", Member::JOB},
            {"groups", Member::GROUPS},
            {"ranks", Member::RANKS},
            {"hosts", Member::HOSTS},
            {"failure", Member::FAILURE},
            {"variables", Member::VARIABLES},
            {"settings", Member::SETTINGS},
            {"name", Member::NAME},
            {"value", Member::VALUE},
            {"scope", Member::SCOPE},
            {"unstable", Member::UNSTABLE}};

Member keyOf(const char* key, std::size_t length) {
  for (const auto& known : KEYS) {
    if (std::strlen(known.name) == length && std::memcmp(known.name, key, length) == 0) {
      return known.key;
    }
  }
  // An unknown name is no error: its value is passed over, so a document may carry members that
  // are not read here.
  return Member::OTHER;
}

// Finds by name where a control variable keeps its scope, since the position is set by the shared
// field table. The constructor asks once; a -1 makes startList and finishEntry leave the scope
// out.
int scopeField() {
  for (int f = 0; fieldName(CONTROL_VARIABLES, f) != nullptr; ++f) {
    if (std::strcmp(fieldName(CONTROL_VARIABLES, f), "scope") == 0) return f;
  }
  return -1;
}

// A scalar as it arrived.
struct Scalar {
  const char* text;
  std::size_t length;
  bool isString;
  bool isNull;
  bool isBool;
};

// The texts every group shares, kept until the document ends.
struct Shared {
  Array<char> mpiVersion;
  bool hasMpiVersion = false;
  Array<char> time;
  bool hasTime = false;
};

class JobHandler : public DocumentPlace {
 public:
  JobHandler(SnapshotList* list, const rapidjson::MemoryStream* stream)
      : DocumentPlace(stream), list_(list), scope_(scopeField()) {
    // Level 0 lies outside the document, and left zeroed it would read as ROOT. A document that is
    // a bare scalar such as 42 is passed over at this level and refused later by finish, which
    // misses the operation and the groups.
    place_[0] = Place::SKIPPED;
  }

  bool Null() { return settled(scalar({"null", 4, false, true, false})); }
  bool Bool(bool value) {
    return settled(scalar({value ? "true" : "false", value ? 4U : 5U, false, false, true}));
  }
  // Numbers arrive here as written, because FLAGS asks for them as strings. They are not marked as
  // strings, so a variable's value given as 42 instead of "42" is refused by entryScalar.
  bool RawNumber(const char* text, rapidjson::SizeType length, bool /*copy*/) {
    return settled(scalar({text, length, false, false, false}));
  }
  bool String(const char* text, rapidjson::SizeType length, bool /*copy*/) {
    return settled(scalar({text, length, true, false, false}));
  }
  bool Key(const char* key, rapidjson::SizeType length, bool /*copy*/) {
    // The key stays at its level while the member's value is read, so a container that opens under
    // it can still look it up one level down the stack.
    key_[depth_] = keyOf(key, length);
    return settled(true);
  }
  bool StartObject() { return settled(start(false), 1); }
  bool EndObject(rapidjson::SizeType /*members*/) { return settled(end(), 1); }
  bool StartArray() { return settled(start(true), 1); }
  bool EndArray(rapidjson::SizeType /*elements*/) { return settled(end(), 1); }

  bool finish();

 private:
  Place here() const { return place_[depth_]; }
  Member keyHere() const { return key_[depth_]; }
  const char* memberName() const;
  bool keep(const Scalar& value, std::size_t limit, std::uint32_t* position);
  bool keepShared(const Scalar& value, Array<char>* text, bool* has);
  bool scalar(const Scalar& value);
  bool groupScalar(const Scalar& value);
  bool entryScalar(const Scalar& value);
  const char* entryWord() const { return listKey_ == Member::VARIABLES ? "variable" : "setting"; }
  Place placeOfStart(bool array) const;
  bool refuseContainer();
  bool start(bool array);
  void startList(Member key);
  bool startGroup();
  bool end();
  bool finishEntry();
  bool finishGroup();

  SnapshotList* list_;
  int scope_;
  int depth_ = 0;
  // Indexed by depth_, which start keeps from passing MAX_DEPTH; the outermost object has level 1.
  Place place_[MAX_DEPTH + 2] = {};
  Member key_[MAX_DEPTH + 2] = {};
  Shared shared_;
  bool sawGroups_ = false;
  bool sawOperation_ = false;
  // The group being read, and what it has said so far.
  Snapshot* group_ = nullptr;
  std::size_t groupIndex_ = 0;
  bool groupRanks_ = false;
  bool groupHosts_ = false;
  bool groupLibrary_ = false;
  Member listKey_ = Member::OTHER;
  // The entry being read.
  std::uint32_t name_ = ABSENT;
  std::uint32_t value_ = ABSENT;
  std::uint32_t scopeText_ = ABSENT;
  bool unstable_ = false;
  std::uint32_t entryOffset_ = 0;
};

const char* JobHandler::memberName() const {
  for (const auto& known : KEYS) {
    if (known.key == keyHere()) return known.name;
  }
  return "member";
}

// Stores a text in the group being read and hands back its position, so a member given twice ends
// with the later text. The limit also selects the message, whose figures are written out and must
// change along with MAX_NAME and MAX_TEXT.
bool JobHandler::keep(const Scalar& value, std::size_t limit, std::uint32_t* position) {
  if (value.length > limit) {
    return fail(limit == MAX_NAME ? "expected a name of at most 4096 bytes%s"
                                  : "expected a text of at most 1 MiB%s");
  }
  return group_->texts.add(value.text, value.length, position) || noMemory();
}

// Gathers the text outside the groups, since time or mpi_version may come before the first group
// or after the last. A null changes nothing, and the flag tells a missing text from an empty one.
bool JobHandler::keepShared(const Scalar& value, Array<char>* text, bool* has) {
  if (value.isNull) return true;
  if (!value.isString) return fail("expected a text or null%s");
  if (value.length > MAX_TEXT) return fail("expected a text of at most 1 MiB%s");
  text->clear();
  *has = true;
  // finish passes the text on as a C string, so it needs its terminator.
  const char end = '\0';
  return (text->append(value.text, value.length) && text->push(end)) || noMemory();
}

bool JobHandler::scalar(const Scalar& value) {
  switch (here()) {
    case Place::ROOT:
      if (keyHere() == Member::TIME) return keepShared(value, &shared_.time, &shared_.hasTime);
      if (keyHere() == Member::OPERATION) {
        // Presence is what finish asks about; which operation the text names is not compared here.
        sawOperation_ = true;
        return value.isString || fail("expected a text%s");
      }
      if (keyHere() == Member::LIBRARY || keyHere() == Member::JOB) {
        return fail("expected an object%s");
      }
      return true;
    case Place::LIBRARY:
      if (keyHere() == Member::MPI_VERSION) {
        return keepShared(value, &shared_.mpiVersion, &shared_.hasMpiVersion);
      }
      return keyHere() != Member::VERSION || value.isNull || value.isString ||
             fail("expected a text or null%s");
    case Place::JOB:
      return keyHere() != Member::GROUPS || fail("expected an array of groups%s");
    case Place::GROUPS:
      return fail("expected an object for each group%s");
    case Place::GROUP:
      return groupScalar(value);
    case Place::LIST:
      return fail("expected an object for each %s", entryWord());
    case Place::ENTRY:
      return entryScalar(value);
    default:
      return true;
  }
}

bool JobHandler::groupScalar(const Scalar& value) {
  switch (keyHere()) {
    case Member::RANKS:
    case Member::HOSTS:
    case Member::LIBRARY: {
      if (!value.isString) return fail("expected a text as the group's %s", memberName());
      // The ranks become the snapshot's label in the list rather than one of the group's own
      // texts.
      if (keyHere() == Member::RANKS) {
        groupRanks_ = true;
        if (value.length > MAX_TEXT) return fail("expected a text of at most 1 MiB%s");
        return list_->setLabel(groupIndex_, value.text, value.length) || noMemory();
      }
      // Hosts and library share one path and differ in their flag and in where the position goes.
      // finishGroup reads both flags.
      bool& seen = keyHere() == Member::HOSTS ? groupHosts_ : groupLibrary_;
      seen = true;
      return keep(value, MAX_TEXT, keyHere() == Member::HOSTS ? &group_->host : &group_->library);
    }
    case Member::FAILURE:
      if (value.isNull) return true;
      if (!value.isString) return fail("expected a text or null%s");
      return keep(value, MAX_TEXT, &group_->error);
    case Member::VARIABLES:
    case Member::SETTINGS:
      return fail("expected an array%s");
    default:
      return true;
  }
}

bool JobHandler::entryScalar(const Scalar& value) {
  switch (keyHere()) {
    case Member::NAME:
    case Member::VALUE:
    case Member::SCOPE:
      if (!value.isString) return fail("expected a text as the %s", memberName());
      if (keyHere() == Member::NAME) return keep(value, MAX_NAME, &name_);
      return keep(value, MAX_TEXT, keyHere() == Member::VALUE ? &value_ : &scopeText_);
    case Member::UNSTABLE:
      if (!value.isBool) return fail("expected true or false%s");
      // Bool passes the words themselves, so a length of 4 means true and 5 means false.
      unstable_ = value.length == 4;
      return true;
    default:
      return true;
  }
}

// The containers read: where each starts, by the container it stands in,
// the member that holds it and whether it is an array. Arrays name no
// members, so what stands in one has the key OTHER.
struct Start {
  Place parent;
  Member key;
  bool array;
  Place place;
};
// A variable is reached through ROOT, JOB, GROUPS, GROUP, LIST and ENTRY, at levels 1 to 6.
// Variables and settings share LIST, and listKey_ tells them apart afterwards.
const Start STARTS[] = {
    {Place::ROOT, Member::LIBRARY, false, Place::LIBRARY},
    {Place::ROOT, Member::JOB, false, Place::JOB},
    {Place::JOB, Member::GROUPS, true, Place::GROUPS},
    {Place::GROUPS, Member::OTHER, false, Place::GROUP},
    {Place::GROUP, Member::VARIABLES, true, Place::LIST},
    {Place::GROUP, Member::SETTINGS, true, Place::LIST},
    {Place::LIST, Member::OTHER, false, Place::ENTRY},
};

// What a container may not stand for: a member read that must hold a
// scalar or a container of the other kind. NAMED matches every member the
// reader knows, ANY every place in the container.
enum class Match { EXACT, NAMED, ANY };
enum class Said { NOTHING, MEMBER, ENTRY };
// The message holds one %s, which said fills with the member's name, the word for the entry, or
// nothing.
struct Refusal {
  Place parent;
  Match match;
  Member key;
  const char* message;
  Said said;
};
// The first matching row decides, so within a place the EXACT rows must stand before the NAMED
// one. Were the GROUP rows swapped, an object under "settings" would be told to be a text instead
// of an array.
const Refusal REFUSALS[] = {
    {Place::ROOT, Match::EXACT, Member::LIBRARY, "expected an object%s", Said::NOTHING},
    {Place::ROOT, Match::EXACT, Member::JOB, "expected an object%s", Said::NOTHING},
    {Place::ROOT, Match::EXACT, Member::TIME, "expected a text%s", Said::NOTHING},
    {Place::ROOT, Match::EXACT, Member::OPERATION, "expected a text%s", Said::NOTHING},
    {Place::LIBRARY, Match::NAMED, Member::OTHER, "expected a text or null%s", Said::NOTHING},
    {Place::JOB, Match::EXACT, Member::GROUPS, "expected an array of groups%s", Said::NOTHING},
    {Place::GROUPS, Match::ANY, Member::OTHER, "expected an object for each group%s",
     Said::NOTHING},
    {Place::GROUP, Match::EXACT, Member::VARIABLES, "expected an array%s", Said::NOTHING},
    {Place::GROUP, Match::EXACT, Member::SETTINGS, "expected an array%s", Said::NOTHING},
    {Place::GROUP, Match::NAMED, Member::OTHER, "expected a text as the group's %s", Said::MEMBER},
    {Place::LIST, Match::ANY, Member::OTHER, "expected an object for each %s", Said::ENTRY},
    {Place::ENTRY, Match::EXACT, Member::UNSTABLE, "expected true or false%s", Said::NOTHING},
    {Place::ENTRY, Match::NAMED, Member::OTHER, "expected a text as the %s", Said::MEMBER},
};

// SKIPPED is no parent in the table, so whatever lies inside a skipped container is skipped as
// well. At the outermost level it means that the document is an array, which start refuses.
Place JobHandler::placeOfStart(bool array) const {
  if (depth_ == 0) return array ? Place::SKIPPED : Place::ROOT;
  for (const Start& start : STARTS) {
    if (start.parent == here() && start.key == keyHere() && start.array == array) {
      return start.place;
    }
  }
  return Place::SKIPPED;
}

// A member read holds what it names: a container of the wrong kind is
// refused, never passed over.
bool JobHandler::refuseContainer() {
  // Returns false with the failure set when a row matches, and true when the container may be
  // passed over.
  for (const Refusal& refusal : REFUSALS) {
    if (refusal.parent != here()) continue;
    if (refusal.match == Match::EXACT && refusal.key != keyHere()) continue;
    if (refusal.match == Match::NAMED && keyHere() == Member::OTHER) continue;
    const char* what = refusal.said == Said::MEMBER  ? memberName()
                       : refusal.said == Said::ENTRY ? entryWord()
                                                     : "";
    return fail(refusal.message, what);
  }
  return true;
}

bool JobHandler::start(bool array) {
  // Tested before the push, so that depth_ never indexes past the two stacks.
  if (depth_ + 1 > MAX_DEPTH) return fail("expected at most 32 levels of nesting%s");
  const Place place = placeOfStart(array);
  if (place == Place::SKIPPED && depth_ == 0) {
    return fail("expected an object holding a snapshot%s");
  }
  // Must come before the push: both lookups go by the place and key of the container that holds
  // the new one.
  if (place == Place::SKIPPED && !refuseContainer()) return false;
  ++depth_;
  place_[depth_] = place;
  key_[depth_] = Member::OTHER;
  switch (place) {
    case Place::GROUPS:
      sawGroups_ = true;
      return true;
    case Place::GROUP:
      return startGroup();
    case Place::LIST:
      // The new level's key has just been reset, so the name of the list is read from the level
      // below.
      startList(key_[depth_ - 1]);
      return true;
    case Place::ENTRY:
      // Cleared for each entry, or one without a scope would take over that of the entry before
      // it.
      name_ = ABSENT;
      value_ = ABSENT;
      scopeText_ = ABSENT;
      unstable_ = false;
      entryOffset_ = static_cast<std::uint32_t>(tell());
      return true;
    default:
      return true;
  }
}

// Marks what the group lists as soon as the array opens, so an empty "variables" array still
// satisfies finishGroup. Settings have a flag of their own and touch none of the variables' marks.
void JobHandler::startList(Member key) {
  listKey_ = key;
  if (key == Member::SETTINGS) {
    group_->listsSettings = true;
    return;
  }
  group_->listed[CONTROL_VARIABLES] = true;
  group_->hasField[CONTROL_VARIABLES][VALUE_FIELD] = true;
  if (scope_ >= 0) group_->hasField[CONTROL_VARIABLES][scope_] = true;
  group_->listsUnstable = true;
}

bool JobHandler::startGroup() {
  groupIndex_ = list_->size();
  group_ = list_->add();
  std::uint32_t none = 0;
  // The null test must come first, as the second operand already uses the group. The text "(none)"
  // goes in ahead of the group's other texts, as readSnapshot does it too.
  if (group_ == nullptr || !group_->texts.add("(none)", &none)) return noMemory();
  group_->jobGroup = true;
  groupRanks_ = false;
  groupHosts_ = false;
  groupLibrary_ = false;
  return true;
}

bool JobHandler::end() {
  // Taken before the pop, after which here() names the enclosing container.
  const Place place = here();
  --depth_;
  if (place == Place::ENTRY) return finishEntry();
  if (place == Place::GROUP) return finishGroup();
  return true;
}

// Runs at the entry's closing brace, when all its members have been met. A name or value still
// ABSENT was never given, and an empty text counts as given.
bool JobHandler::finishEntry() {
  if (name_ == ABSENT) return fail("expected a name for each entry of a group%s");
  if (listKey_ == Member::SETTINGS) {
    if (value_ == ABSENT) return fail("expected a value for each setting%s");
    return group_->settings.push(SnapshotSetting{name_, ABSENT, name_}) || noMemory();
  }
  if (value_ == ABSENT) return fail("expected a value for each variable%s");
  SnapshotObject object{};
  object.name = name_;
  // Fields that a job document does not give must read as ABSENT, not as the zeros of the fresh
  // object. A variable without a scope keeps ABSENT there too.
  for (std::uint32_t& field : object.fields) field = ABSENT;
  object.fields[VALUE_FIELD] = value_;
  if (scope_ >= 0) object.fields[scope_] = scopeText_;
  object.offset = entryOffset_;
  if (unstable_ && !group_->unstable.push(name_)) return noMemory();
  return group_->objects[CONTROL_VARIABLES].push(object) || noMemory();
}

// Ranks, library and variables are required, while settings and failure may be missing. Missing
// hosts get a placeholder, so the group still has a host to show.
bool JobHandler::finishGroup() {
  if (!groupRanks_) return fail("expected the ranks of each group%s");
  if (!groupLibrary_) return fail("expected the library of each group%s");
  if (!group_->listed[CONTROL_VARIABLES]) return fail("expected the variables of each group%s");
  if (!groupHosts_ && !group_->texts.add("(unknown host)", &group_->host)) return noMemory();
  return true;
}

// Gives the shared time and MPI version to each group's own text store, because every group must
// stand alone as a snapshot. This waits for the end of the document, when the groups are all there
// and both texts are settled.
bool JobHandler::finish() {
  if (!sawOperation_ || !sawGroups_) {
    return fail("expected a \"job\" member listing the groups of processes%s");
  }
  for (std::size_t g = 0; g < list_->size(); ++g) {
    Snapshot& group = (*list_)[g];
    if (shared_.hasTime && !group.texts.add(shared_.time.data(), &group.time)) return noMemory();
    if (shared_.hasMpiVersion && !group.texts.add(shared_.mpiVersion.data(), &group.mpiVersion)) {
      return noMemory();
    }
  }
  return true;
}

// The iterative parser keeps its state on its own stack instead of recursing, so deep nesting
// cannot exhaust the call stack. Numbers as strings keep the digits as the document wrote them.
constexpr unsigned FLAGS = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;

}  // namespace

bool readJobSnapshot(const char* data, std::size_t size, SnapshotList* list, SnapshotError* error) {
  rapidjson::MemoryStream stream(data, size);
  JobHandler handler(list, &stream);
  // Declared before the reader, so that it outlives the reader's stack, which is allocated from
  // it.
  rapidjson::CrtAllocator allocator;
  rapidjson::Reader reader(&allocator);
  const rapidjson::ParseResult result = reader.Parse<FLAGS>(stream, handler);
  // The order matters: finish runs after a parse without errors. A refusal by the handler also
  // makes the parser report an error, so the handler is asked first, as it has the more exact
  // message and place.
  const bool finished = !handler.failed() && !result.IsError() && handler.finish();
  if (handler.failed() || result.IsError() || !finished) {
    placeOf(data, size,
            handler.failed()   ? handler.offset()
            : result.IsError() ? result.Offset()
                               : size,
            error);
    std::snprintf(error->message, sizeof error->message, "%s",
                  handler.failed() ? handler.message() : expectedText(result.Code()));
    return false;
  }
  // Sorting needs complete groups and finds variables listed twice. On false the list is not
  // emptied, so it may still hold the groups read so far.
  for (std::size_t g = 0; g < list->size(); ++g) {
    if (!sortJobGroup(&(*list)[g], data, size, error)) return false;
  }
  return true;
}
