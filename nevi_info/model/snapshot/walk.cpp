/*
 * Turns the stream of keys, scalars and brackets of a JSON document into a Snapshot, without
 * building a tree. The depth decides who handles an event: 1 is the root object, 2 the inside of a
 * top-level member, 3 an entry of an array, and anything deeper in an entry is laid out as text in
 * render_. A key only records what comes next (member_, entryMember_, field_); the scalar or
 * bracket after it acts on that. An entry gathers in entry_ or setting_ and is pushed when its
 * object closes. A false return carries a failure up to the reader, and finish() makes the checks
 * that need the whole document.
 */
#include "walk.h"

#include <cstdio>
#include <cstring>

#include "nevi_info/model/ranks_model/readings.h"

namespace {

// Keys come with a length, so the lengths are compared first; a key that merely begins with `name`
// does not match.
bool is(const char* key, std::size_t length, const char* name) {
  return std::strlen(name) == length && std::memcmp(key, name, length) == 0;
}

}  // namespace

// Stores a text among the snapshot's texts and gives back its position. The objects hold such
// positions, not pointers.
bool SnapshotHandler::keep(const char* text, std::size_t length, std::uint32_t* position) {
  if (length > MAX_TEXT) return fail("expected a text of at most 1 MiB%s");
  if (!snapshot_->texts.add(text, length, position)) return noMemory();
  return true;
}

// Null becomes NULL_TEXT, which keeps a member that was null apart from one that never came and is
// still ABSENT.
bool SnapshotHandler::keepTextOrNull(const Scalar& value, std::uint32_t* position) {
  if (value.isNull) {
    *position = NULL_TEXT;
    return true;
  }
  if (!value.isString) return fail("expected a text or null%s");
  return keep(value.text, value.length, position);
}

// depth_ counts the open containers, so a key at depth 1 belongs to the root. The flags for
// "library" and "error" are set anew by each key, so one key's match does not last into the next.
void SnapshotHandler::takeKey(const char* key, std::size_t length) {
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

void SnapshotHandler::rootKey(const char* key, std::size_t length) {
  static const struct {
    const char* name;
    Member member;
  } MEMBERS[] = {{"library", Member::LIBRARY},   {"host", Member::HOST},
                 {"time", Member::TIME},         {"operation", Member::OPERATION},
                 {"unstable", Member::UNSTABLE}, {"changed", Member::CHANGED},
                 {"error", Member::ERROR}};
  // Unknown members fall to SKIP, and everything below them is read over, so a document with
  // additional members is still accepted.
  member_ = Member::SKIP;
  for (const auto& known : MEMBERS) {
    if (is(key, length, known.name)) member_ = known.member;
  }
  // listing_ is set when "operation" is read, so the skip works only for a categories member that
  // comes after it.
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

// Sets what the entry's next value is for. field_ stays -1 unless the value ends up in
// entry_.fields, and both hasField and end() go by that.
void SnapshotHandler::entryKey(const char* key, std::size_t length) {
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
    // "value" leaves field_ at -1: its shape is checked, but the field's text comes from
    // value_text or value_error.
    entryMember_ = EntryMember::VALUE;
  } else {
    field_ = fieldIndex(kind_, key, length);
    if (field_ >= 0) entryMember_ = EntryMember::FIELD;
  }
  // Marked by the key alone, so a field that is null in every object still counts as one the
  // document has.
  if (field_ >= 0) snapshot_->hasField[kind_][field_] = true;
}

// Appends to the layout buffer. The limit is checked before appending, so render_ never grows past
// MAX_TEXT.
bool SnapshotHandler::rendered(const char* text, std::size_t length) {
  if (render_.size() + length > MAX_TEXT) return fail("expected a text of at most 1 MiB%s");
  if (!render_.append(text, length)) return noMemory();
  return true;
}

// A nested value's elements are laid out "a, b", an object's values "a=b".
bool SnapshotHandler::separated() {
  // Writes what goes before the next element of the innermost open container: nothing before the
  // first, then ", " in an array or "=" in an object. {"name": "auto", "value": 0} becomes
  // "auto=0"; a third value would add another "=".
  const int level = renderDepth_;
  const bool started = renderStarted_[level];
  renderStarted_[level] = true;
  if (!started) return true;
  return renderArray_[level] ? rendered(", ", 2) : rendered("=", 1);
}

bool SnapshotHandler::scalar(const Scalar& value) {
  // An open layout takes precedence over the depth: its scalars are text to append, strings
  // without quotes and null as "null".
  if (renderDepth_ > 0) return separated() && rendered(value.text, value.length);
  switch (depth_) {
    case 0:
      return fail("expected an object holding a snapshot%s");
    case 1:
      return rootScalar(value);
    case 2:
      return memberScalar(value);
    case 3:
      // Without an entry, depth 3 lies inside a member that is read over, so the scalar is
      // dropped.
      return !inEntry_ || entryScalar(value);
    default:
      return true;
  }
}

bool SnapshotHandler::rootScalar(const Scalar& value) {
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
      // Remembered for rootKey, which then leaves out the categories of a listing.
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

bool SnapshotHandler::memberScalar(const Scalar& value) {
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
      // Names are pushed in document order, so the sorted order the snapshot promises has to be
      // made after the walk.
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

bool SnapshotHandler::entryScalar(const Scalar& value) {
  switch (entryMember_) {
    case EntryMember::NAME:
    case EntryMember::OWN_NAME:
      if (!value.isString) return fail("expected a text as the name%s");
      if (value.length > MAX_NAME) return fail("expected a name of at most 4096 bytes%s");
      // The two names go to separate places, because either may come first; finishEntry() chooses
      // between them.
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
      // Noted before the early return below, so it holds even when a value text was already read.
      // The sizeof counts the terminator, hence the - 1.
      unwritten_ = value.length == sizeof UNWRITTEN_REASON - 1 &&
                   std::memcmp(value.text, UNWRITTEN_REASON, value.length) == 0;
      // A value text already read wins over the reason. The reverse order does not work the same
      // way: a value_text that comes later overwrites the reason, even with null.
      if (entry_.fields[VALUE_FIELD] != ABSENT && entry_.fields[VALUE_FIELD] != NULL_TEXT) {
        return true;
      }
      // render_ is free to use here, since scalar() comes this far only when no layout is open.
      render_.clear();
      return rendered("(", 1) && rendered(value.text, value.length) && rendered(")", 1) &&
             keep(render_.data(), render_.size(), &entry_.fields[VALUE_FIELD]);
    case EntryMember::VALUE_TEXT:
    case EntryMember::FIELD:
      if (value.isNull) {
        entry_.fields[field_] = NULL_TEXT;
        return true;
      }
      // Numbers are kept as written: 1.50 stays "1.50", which is why comparing two snapshots is a
      // comparison of texts.
      return keep(value.text, value.length, &entry_.fields[field_]);
    default:
      return true;
  }
}

bool SnapshotHandler::start(bool array) {
  // Counted before anything else. A layout level is always three less than the depth, so this
  // limit also keeps the indexes of renderArray_ and renderStarted_ within their bounds.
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

bool SnapshotHandler::memberStart(bool array) {
  switch (member_) {
    case Member::LIBRARY:
      if (array) return fail("expected an object naming the library%s");
      sawLibrary_ = true;
      return true;
    case Member::OBJECTS:
      if (!array) return fail("expected an array%s");
      // A second array of the same kind would mix its objects with the first one's, so it is
      // refused.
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

bool SnapshotHandler::entryStart(bool array) {
  if (member_ == Member::UNSTABLE) return fail("expected the name of a variable%s");
  // Containers nested in other members, such as "library", are passed over without opening an
  // entry.
  if (member_ != Member::OBJECTS && member_ != Member::CHANGED) return true;
  if (array) return fail("expected an object for each %s", entryWord());
  // Everything an entry gathers is reset here, because entry_ and setting_ are reused; a field
  // left standing would pass into the next object.
  inEntry_ = true;
  entry_.name = ABSENT;
  for (std::uint32_t& field : entry_.fields) field = ABSENT;
  // The stream still stands on the opening brace, so this is the object's own position. Offsets
  // within MAX_SNAPSHOT_SIZE, 64 MiB, fit in 32 bits.
  entry_.offset = static_cast<std::uint32_t>(tell());
  setting_ = SnapshotSetting{ABSENT, ABSENT, ABSENT};
  ownName_ = ABSENT;
  unwritten_ = false;
  entryMember_ = EntryMember::NONE;
  return true;
}

// A field's nested value begins: it is laid out as one text.
bool SnapshotHandler::renderStart(bool array) {
  switch (entryMember_) {
    case EntryMember::NAME:
    case EntryMember::OWN_NAME:
      return fail("expected a text as the name%s");
    case EntryMember::NONE:
      // An unknown member is still laid out, which keeps its brackets counted, but with field_ at
      // -1 end() throws the text away.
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
      // Bit field_ of `nested` says whether the field may hold an array or object. The shift binds
      // tighter than &, so for field 6 this tests bit 6.
      if ((KINDS[kind_].nested >> field_ & 1U) == 0) {
        return fail("expected a text, a number, true, false or null as the %s",
                    KINDS[kind_].fields[field_]);
      }
      break;
    default:
      return fail("expected a text or null%s");
  }
  render_.clear();
  // Level 1 is the field's own container. No bracket is written for it, and end() writes none
  // either.
  renderDepth_ = 1;
  renderArray_[1] = array;
  renderStarted_[1] = false;
  return true;
}

bool SnapshotHandler::nestedStart(bool array) {
  if (entryMember_ == EntryMember::VALUE) {
    return fail("expected a number, a text, true, false or null for each element of the value%s");
  }
  // The separator belongs to the outer level, so it is written before renderDepth_ grows. An array
  // after a name thus gives "algo=[".
  if (!separated() || (array && !rendered("[", 1))) return false;
  ++renderDepth_;
  renderArray_[renderDepth_] = array;
  renderStarted_[renderDepth_] = false;
  return true;
}

// Closes whatever was innermost: a layout level, an entry, or a container that needs nothing. The
// layout comes first, since its brackets lie inside an entry that stays open.
bool SnapshotHandler::end() {
  --depth_;
  if (renderDepth_ > 0) {
    if (renderDepth_ > 1 && renderArray_[renderDepth_] && !rendered("]", 1)) return false;
    --renderDepth_;
    // The field's whole container has closed, so its text is complete and goes to the entry.
    if (renderDepth_ == 0 && field_ >= 0) {
      return keep(render_.data(), render_.size(), &entry_.fields[field_]);
    }
    return true;
  }
  // Back at depth 2 with an entry open means that the entry's own object has just closed.
  if (depth_ == 2 && inEntry_) {
    inEntry_ = false;
    return finishEntry();
  }
  return true;
}

bool SnapshotHandler::finishEntry() {
  // The own name replaces the shown one whatever order they came in, and also serves when no
  // "name" was given.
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

// To be called once the whole document has been read, since only then is a missing member known to
// be missing.
bool SnapshotHandler::finish() {
  if (!sawLibrary_) return fail("expected a \"library\" member naming the library%s");
  if (!sawVariables_) {
    return fail("expected a \"variables\" member listing the control variables%s");
  }
  return true;
}
