#pragma once

// A snapshot read back: what one run of `nevi_info -snapshot` (or an older
// `-json -e -values`) wrote about a library, held as texts so that two
// snapshots compare field by field whatever program version wrote them.

#include <cstddef>
#include <cstdint>

#include "nevi_info/base/json/members.h"
#include "nevi_info/base/memory/array.h"

/// The kinds of objects a snapshot lists, in the order a report shows them.
enum SnapshotKind { CONTROL_VARIABLES, CATEGORIES, PERFORMANCE_VARIABLES, EVENT_TYPES, KIND_COUNT };

/// The fields of each kind that are compared, in the order a report shows
/// them. Control variables: value, default, datatype, scope, binding,
/// verbosity, enumeration, alias, description, categories.
constexpr int MAX_FIELDS = VARIABLE_MEMBER_COUNT;
constexpr int VALUE_FIELD = VARIABLE_VALUE;  // a control variable's value

/// A field's name as the report shows it, or null past the kind's last.
const char* fieldName(SnapshotKind kind, int field);
/// The kind's name as the report shows it ("control variables").
const char* kindName(SnapshotKind kind);
/// The field of `kind` that holds its description, and the one that names
/// its datatype (or -1).
int descriptionField(SnapshotKind kind);
int datatypeField(SnapshotKind kind);
/// The field that lists the categories of a control variable, or the
/// variables of a category, and a control variable's alias: positions in
/// the members' table the JSON printer writes by (nevi_info/base/json/members.h).
constexpr int CATEGORIES_FIELD = VARIABLE_CATEGORIES;
constexpr int CATEGORY_VARIABLES_FIELD = CATEGORY_VARIABLES;
constexpr int ALIAS_FIELD = VARIABLE_ALIAS;

/// Where a text is not: the document did not have the member at all.
constexpr std::uint32_t ABSENT = UINT32_MAX;
/// The text of a member that was null.
constexpr std::uint32_t NULL_TEXT = 0;

/// One object of a snapshot: its name and each field's text (positions in
/// the snapshot's texts), nested arrays and objects laid out as
/// "[a, b]" and "name=value".
struct SnapshotObject {
  std::uint32_t name;
  std::uint32_t fields[MAX_FIELDS];
  std::uint32_t offset;  // where its object starts in the document
};

/// A variable's value that is not its default, and where the setting came from.
struct SnapshotSetting {
  std::uint32_t name;
  std::uint32_t defaultValue;
  std::uint32_t source;
};

struct Snapshot {
  TextStore texts;  // position 0 holds NULL_TEXT's "(none)"
  std::uint32_t library = ABSENT;
  std::uint32_t mpiVersion = ABSENT;
  std::uint32_t host = ABSENT;
  std::uint32_t time = ABSENT;
  std::uint32_t error = ABSENT;  // what ended the taking of the snapshot early
  Array<SnapshotObject> objects[KIND_COUNT];   // sorted by name, each name once
  bool listed[KIND_COUNT] = {};                // the document lists this kind
  bool hasField[KIND_COUNT][MAX_FIELDS] = {};  // some object of the kind has the field
  Array<std::uint32_t> unstable;               // names whose value read unstable, sorted
  bool listsUnstable = false;
  Array<SnapshotSetting> settings;  // sorted by name
  bool listsSettings = false;
  /// A group of a job snapshot: it holds the variables' values and scopes
  /// alone, and not the variables a launcher gives each process
  /// (isPerProcessVariable), which are neither declared nor missing there.
  bool jobGroup = false;

  const char* text(std::uint32_t position) const {
    return position == ABSENT ? nullptr : texts.at(position);
  }
};

/// The place in a document where reading stopped, and what was expected.
struct SnapshotError {
  std::size_t line = 0;    // from 1; 0 when the whole file is meant
  std::size_t column = 0;  // from 1, in bytes
  char message[320] = {};  // "expected ..."
};

/// The largest snapshot read: Open MPI's are some 0.55 MB.
constexpr std::size_t MAX_SNAPSHOT_SIZE = std::size_t{64} << 20;

/// Reads the document `data` (`size` bytes) into an empty `snapshot`. False
/// with `error` set when it is no snapshot: not JSON, not an object, a
/// member of the wrong type, a name twice, nesting or a name beyond reason,
/// or memory that ran out.
bool readSnapshot(const char* data, std::size_t size, Snapshot* snapshot, SnapshotError* error);

/// The object of `kind` named `name`, or null.
const SnapshotObject* findObject(const Snapshot& snapshot, SnapshotKind kind, const char* name);

/// Whether `name`'s value was read unstable when the snapshot was taken.
bool isUnstable(const Snapshot& snapshot, const char* name);

/// The setting of `name` in effect when the snapshot was taken, or null.
const SnapshotSetting* findSetting(const Snapshot& snapshot, const char* name);

/// Reads the file at `path` whole into `bytes`. False with `error` saying
/// why (its line 0: the whole file): it cannot be opened or read, it is a
/// directory, or it is larger than any snapshot.
bool loadSnapshotFile(const char* path, Array<char>* bytes, SnapshotError* error);
