#pragma once

// The library as the check sees it: this process's opening, the names it
// declares, and the readings of it in other processes (the defaults, the
// refusal search's, the one the settings are judged by after a refusal).
// It takes the environment's entries and hands on the refusals, marked in
// the environment's and the files' phases, and the readings every later
// phase judges by. A reading that leaves some of the files' lines out is
// made of copies of the files, which the files' phase keeps. Private to
// the check.

#include "nevi_info/base/memory/owned.h"
#include "nevi_info/library/children/children.h"
#include "nevi_info/library/mpit/mpit.h"
#include "nevi_info/model/check_model/check_model.h"
#include "nevi_info/model/declared/declared.h"

struct EnvironmentSettings;
struct FileSettings;

/// Readings of the library in other processes are bounded: past this many
/// for one check, what is left unfound stays as the program alone judges it.
constexpr int MAX_READINGS = 64;

struct LibraryReadings {
  DeclaredNames declared;
  int opening;          // MPI_T_init_thread's result in this process
  int crashed;          // the signal the library died of while opening here, or 0
  int exited;           // the status it ended the process with while opening, or 0
  Reading base;         // the reading the settings are judged by after a refusal
  Reading defaults;     // the reading without any setting
  int readings;         // made so far
  bool readingFailed;   // a reading gave no answer: the check cannot pass
  bool readingsRanOut;  // the refusal search stopped at MAX_READINGS

  LibraryReadings() = default;
  ~LibraryReadings();
  LibraryReadings(const LibraryReadings&) = delete;
  LibraryReadings& operator=(const LibraryReadings&) = delete;
  LibraryReadings(LibraryReadings&&) = delete;
  LibraryReadings& operator=(LibraryReadings&&) = delete;
};

/// Whether the library ended its opening here, of a signal or by exit():
/// then it is never asked again by this process.
inline bool diedOpening(const LibraryReadings& library) {
  return library.crashed != 0 || library.exited != 0;
}

// Readings of the library in other processes (library_readings.cpp)

/// Starts a reading with the entries whose `keep` flag is set, counted in
/// `library`; with `withoutFiles`, Open MPI reads no parameter file. Once a
/// line of the files is refused, it reads copies of them without it, kept
/// in `lines`.
void startWith(const EnvironmentSettings& environment, LibraryReadings* library,
               FileSettings* lines, const bool* keep, PendingReading* pending,
               bool withoutFiles = false);
/// One reading with the entries whose `keep` flag is set, waited for.
bool readWith(const EnvironmentSettings& environment, LibraryReadings* library, FileSettings* lines,
              const bool* keep, Reading* reading, CheckSink* printer);
/// A reading that gave no answer: the printer hears how it ended, and the
/// check cannot pass.
void reportReadingFailure(LibraryReadings* library, const Reading& reading, CheckSink* printer);
/// Every entry kept but those the library refuses.
Owned<bool> keptWithoutRefused(const EnvironmentSettings& environment);

/// What kind of variable the library declares `info` to be: a text, a
/// framework's selection of components, or another.
ReadKind kindOfInfo(const VariableInfo& info);

/// The kind of declared variable `variable`, asked of the library, or, for
/// one known from a reading after a refusal, as the reading says; OTHER
/// when neither can tell.
ReadKind kindOfVariable(const LibraryReadings& library, int variable);
/// Whether an entry's name starts with one of the family's prefixes.
bool hasFamilyPrefix(LibraryFamily family, const char* entry);
/// Starts the reading without any setting, before this process opens the
/// library; false when there is no setting to leave out.
bool startDefaults(const EnvironmentSettings& environment, LibraryReadings* library,
                   FileSettings* lines, PendingReading* pending);
/// Starts the reading of the defaults with the whole environment, which
/// holds no setting, and without the parameter files.
void startWithoutFiles(const EnvironmentSettings& environment, LibraryReadings* library,
                       FileSettings* lines, PendingReading* pending);

// The refusal search (refusals.cpp)

/// The library refused its opening: finds the settings it refuses, marked
/// in `environment` and, for the parameter files' lines, in `lines`, then
/// reads it without them, the reading every other setting is judged by.
void findRefusals(EnvironmentSettings* environment, LibraryReadings* library, FileSettings* lines,
                  const char* lastDeclared, CheckSink* printer);
