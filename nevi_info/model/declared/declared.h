#pragma once

#include <cstddef>

#include "nevi_info/base/error/failure.h"
#include "nevi_info/base/memory/owned.h"
#include "nevi_info/library/children/children.h"
#include "nevi_info/family/settings/environment.h"
#include "nevi_info/family/settings/param_files.h"

// What the linked library declares, and which of the environment's entries
// and parameter files' lines reach it: the settings that -check judges,
// -changed traces and -ranks compares, found in one way for all three.

/// The library's family, from its version text; OTHER when it cannot be
/// read.
LibraryFamily linkedLibraryFamily();

/// The linked library's version text, read with its family; null when the
/// library gave none.
const char* linkedLibraryVersion();

/// Whether `failure` is a variable that Open MPI withdrew: MPI_Init closes
/// components and their variables' indices stay, invalid from then on.
bool isWithdrawn(const Failure& failure);

/// A variable name the library declares.
struct Declared {
  char* name;         // owned
  int index;          // the variable's index in this process, or -1 when a reading gave it
  const char* value;  // its value in that reading, or null
};

/// Every variable's own name, sorted for lookup.
struct DeclaredNames {
  Owned<Declared> list;
  int count = 0;

  DeclaredNames() = default;
  ~DeclaredNames();
  DeclaredNames(const DeclaredNames&) = delete;
  DeclaredNames& operator=(const DeclaredNames&) = delete;
  DeclaredNames(DeclaredNames&&) = delete;
  DeclaredNames& operator=(DeclaredNames&&) = delete;
};

/// A NO_MEMORY failure for `count` of `what` among the variables.
Failure noMemoryFor(const char* what, long long count);

/// Reads every variable's name from the open tool interface. After
/// MPI_Init, `passWithdrawn` passes over the variables Open MPI withdrew.
/// On a failure `names` holds the names read so far.
Failure readDeclaredNames(DeclaredNames* names, bool passWithdrawn = false);

/// Replaces `names` with the variables a reading lists, with their values.
/// False when memory ran out.
bool declareFromReading(DeclaredNames* names, const Reading& reading);

/// The position of `name` in `names`, or -1.
int findDeclared(const DeclaredNames& names, const char* name);

/// The name of the variable with the highest index in this process, or
/// null: the last the library declared.
const char* lastDeclaredName(const DeclaredNames& names);

/// The environment as the program was given it, with the family of the
/// library that reads it.
struct Entries {
  const char* const* entries;  // NULL-terminated "NAME=VALUE" texts
  int count;
  LibraryFamily family;
  bool launched;  // the family's launcher started this process
};

/// `environment` with its length and the family's launcher.
Entries entriesOf(const char* const* environment, LibraryFamily family);

/// Whether the library may meet a setting it dies of: an entry under the
/// family's prefixes, or parameter files it reads (a family that reads
/// parameter files, or one of no known ways).
bool mayMeetSettings(const char* const* environment, LibraryFamily family);

/// The length of an entry's name; 0 when it has none.
size_t entryNameLength(const char* entry);

/// Whether the entry named `name` (of `length` bytes) is the launcher's
/// own setting: the launcher started this process and exports that name.
bool setByLauncher(const Entries& entries, const char* name, size_t length);

/// The variable that the entry name `name` reaches: its own name, the
/// family's prefix replaced, or one of the family's other names (then
/// `*otherName`, when given, becomes true); -1 when none. `*prefix` becomes
/// the family's prefix `name` starts with, or null.
int reachedVariable(const DeclaredNames& names, const Entries& entries, const char* name,
                    size_t length, const SettingPrefix** prefix, bool* otherName = nullptr);

/// One environment entry that sets, or looks meant to set, a variable.
struct FoundSetting {
  const char* name;  // a NUL-terminated copy of the entry's name
  size_t nameLength;
  const char* value;
  int entry;                    // position in the environment
  const SettingPrefix* prefix;  // null: the name is a variable's own name
  int variable;                 // position in the declared names, or -1
  /// Where the rest of the name after its prefix starts: the prefix's length.
  size_t stem;
  /// For a name whose prefix is misspelt, the rest it meant after `prefix`
  /// ("OMPI_MCAb_tl_vader_flags": "btl_vader_flags"); null otherwise.
  const char* meant;
  /// The name is one of the family's other names for the variable.
  bool otherName;
};

/// The settings among the entries: those that name a variable or reach one
/// through the family's prefix, those carrying one of its prefixes that
/// reach none (the launcher's own names left out), and those whose prefix
/// is one of the family's misspelt while the rest names a variable (which
/// the library reads as no setting at all), in the environment's order.
struct FoundSettings {
  Owned<FoundSetting> list;
  int count = 0;
  Owned<char> names;  // the settings' names, each NUL-terminated
};

/// Finds the settings; false when memory ran out.
bool findSettings(const DeclaredNames& names, const Entries& entries, FoundSettings* found);

/// Orders settings by name.
int compareSettingNames(const FoundSetting& a, const FoundSetting& b);

/// Hands `each` every environment entry that sets, or looks meant to set,
/// a variable, sorted by name, with its name's length and its value, but
/// those the launcher that started the process exports itself. The
/// tool interface must be open; after MPI_Init, variables the library
/// withdrew are passed over. Returns the failure when the variables cannot
/// be listed, else none.
Failure listSettings(const char* const* environment,
                     void (*each)(void* context, const char* name, std::size_t nameLength,
                                  const char* value),
                     void* context);

/// Open MPI's parameter files as this process's library read them: the
/// files its variables list, then the override file, whose settings win.
struct LibraryParamFiles {
  ParamReading files{};
  int overrideFrom = 0;  // the first setting of the override file
  bool listed = false;   // the library named its files, and they were read

  LibraryParamFiles() = default;
  ~LibraryParamFiles();
  LibraryParamFiles(const LibraryParamFiles&) = delete;
  LibraryParamFiles& operator=(const LibraryParamFiles&) = delete;
  LibraryParamFiles(LibraryParamFiles&&) = delete;
  LibraryParamFiles& operator=(LibraryParamFiles&&) = delete;
};

/// Reads the files that the library's mca_base_param_files variable lists,
/// as the library read them when it opened (nothing for another family).
/// False when memory ran out.
bool readLibraryParamFiles(const DeclaredNames& names, LibraryFamily family,
                           LibraryParamFiles* files);

/// The library's own default of `variable`, one of the variables that name
/// Open MPI's parameter files (namesParamFiles), which a reading of the
/// defaults replaces with files of none: the override file this process's
/// library holds (no setting replaces it), and beside it the list Open MPI's
/// layout gives for the home directory `home`. False when the library
/// cannot be asked here or the text does not fit.
bool paramFilesDefault(const DeclaredNames& names, const char* home, const char* variable,
                       char* out, size_t size);

/// Reads the files `list` names (searched in `searchPath`), then the
/// override file `override` (empty: none), as the library reads them.
/// False when memory ran out.
bool readListedParamFiles(const char* list, const char* searchPath, const char* override,
                          LibraryParamFiles* files);
