#pragma once

// What the fake tool interface declares, read from a line-based text file
// (format in README.md beside this file).

#include <mpi.h>

#include <map>
#include <optional>
#include <utility>
#include <stdexcept>
#include <string>
#include <vector>

namespace nevi_fake {

/// A malformed catalog; the message starts with "SOURCE:LINE: ".
struct CatalogError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// How one text (a name, a description or a text value) is handed out.
struct FakeText {
  std::string text;
  std::optional<int> reportedLen = std::nullopt;  // reported instead of the true length
  bool fill = false;  // fill the caller's whole buffer, with no terminating NUL
};

struct FakeVariable {
  FakeText name, description;
  MPI_Datatype datatype = MPI_DATATYPE_NULL;
  int verbosity = MPI_T_VERBOSITY_USER_BASIC;
  int binding = MPI_T_BIND_NO_OBJECT;
  int scope = MPI_T_SCOPE_ALL;
  std::optional<size_t> enumeration;  // index into FakeCatalog::enumerations
  /// What MPI_T_cvar_read writes: the value's bytes as the datatype lays them
  /// out in memory, or the text of an MPI_CHAR variable; nullopt for a
  /// datatype whose values the fake cannot give.
  std::optional<FakeText> value;
  std::optional<int> reportedCount;  // reported by MPI_T_cvar_handle_alloc
  /// Environment names the library reads this variable from at the opening,
  /// the first one set winning, as a library with other names for a
  /// variable does.
  std::vector<std::string> environmentNames;
  /// The words a setting may name; the value held is the word's position.
  std::vector<std::string> words;
  /// Holds, unless a setting says otherwise, the id of the process that
  /// opened the library: a value that differs from one start to the next.
  bool variesByProcess = false;
  /// MPI_Init gave it a value (an `init_sets` line): later openings keep it.
  bool setByInit = false;
  /// An MPI_CHAR value is read as the whole text and a NUL, whatever
  /// count the handle reported, as Open MPI copies the text it holds.
  bool copyWhole = false;
  /// MPI_T_cvar_read succeeds and writes nothing into the caller's buffer,
  /// as a library does with a value it never set.
  bool writesNothing = false;
};

struct FakeEnumItem {
  FakeText name;
  int value = 0;
};

struct FakeEnumeration {
  FakeText name;
  std::vector<FakeEnumItem> items;
  std::optional<int> reportedItems;  // reported instead of items.size()
};

struct FakePerformanceVariable {
  FakeText name, description;
  int varClass = MPI_T_PVAR_CLASS_COUNTER;
  MPI_Datatype datatype = MPI_DATATYPE_NULL;
  int verbosity = MPI_T_VERBOSITY_USER_BASIC;
  int binding = MPI_T_BIND_NO_OBJECT;
  std::optional<size_t> enumeration;  // index into FakeCatalog::enumerations
  int readonly = 0, continuous = 0, atomic = 0;
};

struct FakeEventElement {
  MPI_Datatype datatype = MPI_DATATYPE_NULL;
  MPI_Aint displacement = 0;
};

struct FakeEvent {
  FakeText name, description;
  std::vector<FakeEventElement> elements;
  std::optional<int> reportedElements;  // reported instead of elements.size()
  int verbosity = MPI_T_VERBOSITY_USER_BASIC;
  int binding = MPI_T_BIND_NO_OBJECT;
  std::optional<size_t> enumeration;
  bool info = false;  // hand out an info object, which the caller must free
};

struct FakeSource {
  FakeText name, description;
  int ordering = MPI_T_SOURCE_ORDERED;
  MPI_Count ticksPerSecond = 1000000000;
  MPI_Count maxTicks = 0;
  bool info = false;
};

struct FakeCategory {
  FakeText name, description;
  std::vector<int> members;                  // control-variable indices, as returned
  std::optional<int> reportedVariables;      // reported instead of members.size()
  std::vector<int> subcategories;            // category indices, as returned
  std::optional<int> reportedSubcategories;  // reported instead of subcategories.size()
  std::vector<int> performanceVariables;     // performance-variable indices, as returned
  std::optional<int> reportedPerformanceVariables;
  std::vector<int> events;  // event-type indices, as returned
  std::optional<int> reportedEvents;
};

/// `fail CALL INDEX CODE [after=K]`: CALL returns CODE for `index` (nullopt:
/// every call) from its (K+1)-th matching call on.
struct FakeFailure {
  std::string call;
  std::optional<int> index;
  int code = 0;
  int after = 0;
};

struct FakeCatalog {
  std::vector<FakeVariable> variables;
  std::vector<FakeCategory> categories;
  std::vector<FakeEnumeration> enumerations;
  std::vector<FakePerformanceVariable> performanceVariables;
  std::vector<FakeEvent> events;
  std::vector<FakeSource> sources;
  std::optional<int> reportedVariableCount, reportedCategoryCount;
  std::optional<int> reportedPerformanceVariableCount, reportedEventCount, reportedSourceCount;
  std::vector<FakeFailure> failures;
  std::map<MPI_Datatype, std::string> typeNames;
  bool initialized = false;
  bool finalized = false;
  std::string processorName = "fakehost";
  FakeText libraryVersion{"Fake MPI tool interface 1.0\n"};
  std::map<int, std::string> errorStrings;  // `error_string CODE "TEXT"`
  int version = 3, subversion = 1;
  /// What MPI_T_init_thread returns when a setting cannot be read, and
  /// whether the library stops declaring variables at that one.
  int refusalCode = MPI_ERR_OTHER;
  bool refusalStops = true;
  /// The library aborts at the opening unless this environment name is set.
  std::string abortUnless;
  /// The library aborts at the opening when any of these environment names
  /// is set (a library that dies of a setting it reads).
  std::vector<std::string> abortIf;
  /// The library calls exit() with the status at the opening when the
  /// environment name is set or a parameter file's line sets it (Open MPI
  /// does with a parameter file it cannot scan).
  std::vector<std::pair<std::string, int>> exitIf;
  /// The library aborts in MPI_T_cvar_read when any of these environment
  /// names is set (a setting that broke its state without stopping the
  /// opening).
  std::vector<std::string> abortReadingIf;
  /// MPI_Init, given a setting of NAME in the environment (any value),
  /// writes MESSAGE and a newline on standard error and ends the process
  /// with status 1, as MPICH's MPI_Init does with a setting it refuses.
  /// With `with` (init_fails_with), only when that name is set too: a
  /// setting that fails in the company of another.
  struct InitFailure {
    std::string name, message, with;
  };
  std::vector<InitFailure> initFailures;
  /// MPI_Init never returns while this environment name is set.
  std::string initHangs;
  /// What MPI_Init prints while it runs, whatever is set, on standard
  /// output (`toOutput`) or error, each with a newline: a library's own
  /// summary or warning.
  struct InitPrint {
    bool toOutput;
    std::string text;
  };
  std::vector<InitPrint> initPrints;
  /// Values MPI_Init gives variables, whatever was set: a library that
  /// replaces a setting once it starts.
  struct InitSet {
    std::string name, value;
  };
  std::vector<InitSet> initSets;
  /// A text variable listing parameter files (separated by commas) whose
  /// `name = value` lines set variables the environment leaves alone.
  std::string parameterFilesVariable;
};

/// The value's bytes as MPI_T_cvar_read writes them when the library reads
/// `setting` for `variable`, or nullopt when it cannot read it.
std::optional<std::string> readSetting(const FakeVariable& variable, const std::string& setting);

/// Parses a whole catalog; `source` names it in error messages.
FakeCatalog parseCatalog(const std::string& text, const std::string& source);

/// The name of a predefined datatype handle ("MPI_INT"), or empty.
std::string predefinedTypeName(MPI_Datatype datatype);

/// Every call the fake implements, as named in the call record.
bool isFakeCall(const std::string& name);
/// Calls that `fail` may restrict to one index.
bool takesIndex(const std::string& name);

}  // namespace nevi_fake
