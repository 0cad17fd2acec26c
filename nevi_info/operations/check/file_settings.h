#pragma once

// The settings of Open MPI's parameter files, judged after the
// environment's: it takes the files as this process's library reads them
// and hands on their settings, judged, and the lines the refusal search
// marks refused. Private to the check.

#include "nevi_info/base/memory/array.h"
#include "nevi_info/base/memory/owned.h"
#include "nevi_info/base/suggest/suggest.h"
#include "nevi_info/library/children/children.h"
#include "nevi_info/model/check_model/check_model.h"
#include "nevi_info/model/declared/declared.h"
#include "setting.h"

struct EnvironmentSettings;
struct LibraryReadings;
struct Verdicts;

/// Temporary copies of Open MPI's parameter files that hold only some of
/// their lines, for readings and trials that leave lines out: the user's
/// files are never touched. Removed with the check.
struct FileCopies {
  char directory[256];  // empty until the first copy
  int made;             // copies so far, which name the next
  Array<void*> blocks;  // what the entries handed out live in, owned

  FileCopies() : directory(), made(0) {}
  ~FileCopies();
  FileCopies(const FileCopies&) = delete;
  FileCopies& operator=(const FileCopies&) = delete;
  FileCopies(FileCopies&&) = delete;
  FileCopies& operator=(FileCopies&&) = delete;
};

struct FileSettings {
  LibraryParamFiles files;  // the files and their lines, as the library reads them
  bool problems;            // a line or a file that sets nothing
  Owned<Setting> settings;
  int settingCount;
  Owned<char*> places;  // per setting: FILE:LINE, owned
  Owned<char*> texts;   // per setting: what overrides it or refuses it, owned
  Owned<Suggestions> suggestions;
  // The lines the library refuses or dies of, found as the environment's
  // are (per setting of `files`), with the library's words.
  Owned<bool> refused;
  Owned<char*> refusalText;
  FileCopies copies;

  FileSettings() = default;
  ~FileSettings();
  FileSettings(const FileSettings&) = delete;
  FileSettings& operator=(const FileSettings&) = delete;
  FileSettings(FileSettings&&) = delete;
  FileSettings& operator=(FileSettings&&) = delete;
};

// Parameter files' lines left out (file_lines.cpp)

/// Learns which parameter files the library reads, from this process's
/// library or, when it died here, from a reading without the listed files
/// (counted in `library`); false when neither names them (or memory ran
/// out). Makes room for the marks of refused lines.
bool learnParamFiles(const EnvironmentSettings& environment, LibraryReadings* library,
                     FileSettings* lines);
/// The entries that make a reading read only the listed files' lines
/// `keepLine` marks (per setting of `files` before `overrideFrom`; null:
/// every line not refused), through temporary copies, NULL-terminated; null
/// when the copies could not be made. They live as long as `lines`. The
/// override file's lines are always read: the library lets no setting
/// replace that file.
const char* const* fileCopyEntries(FileSettings* lines, const bool* keepLine);
/// Starts a reading with the entries `keep` marks and only the files'
/// lines `keepLine` marks (see fileCopyEntries), counted in `library`.
void startWithLines(const EnvironmentSettings& environment, LibraryReadings* library,
                    FileSettings* lines, const bool* keep, const bool* keepLine,
                    PendingReading* pending);

// Parameter files (param_settings.cpp)

/// Reads the library's parameter files and makes room for their settings.
bool readParameterFiles(const EnvironmentSettings& environment, LibraryReadings* library,
                        FileSettings* lines);
/// Judges every setting of the parameter files, after the environment's,
/// which override them.
void judgeFileSettings(const EnvironmentSettings& environment, const LibraryReadings& library,
                       FileSettings* lines, Verdicts* verdicts, CheckSink& printer);
/// Whether a file's setting was not taken as written.
bool filesNeedDefaults(const FileSettings& lines);
