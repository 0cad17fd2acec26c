#pragma once

#include <cstddef>
#include <cstdio>

// Open MPI's parameter files: every file the library reads before MPI_Init
// sets variables with lines of the form
//   name = value        (or  name=value; blanks around '=' do not count)
//   -mca name value     (or  --mca; quotes around the value are removed)
// Blank lines, lines starting with '#' or '//' and /* ... */ blocks are
// comments. The value is the rest of the line with trailing blanks and tabs
// removed, taken as written: a '#' after a value is part of it, as are
// quotes in the first form. "-x NAME=VALUE" lines export environment
// variables to the job and set no variable. Any other line is malformed:
// the library skips it (with a message whose line number is not to be
// trusted) and reads on. Pure code over texts and paths; nothing here asks
// the library.

/// One setting read from a file. Texts are owned by the reading.
struct FileSetting {
  const char* file;  // the path it was read from
  int line;          // counted from 1
  const char* name;
  const char* value;
};

/// Something in a file that sets nothing although it was meant to: a
/// malformed line, or a file that exists but cannot be read (line 0).
struct FileProblem {
  const char* file;
  int line;
  /// What is wrong, in a few words: "malformed line", "comment never
  /// ends", or the system's reason the file cannot be read.
  const char* reason;
  /// The line as written, at most MAX_SHOWN_LINE bytes, NUL bytes shown as
  /// '?'; empty for a file that cannot be read.
  const char* text;
};

/// Lines of any length are read; a problem shows this many bytes of one.
constexpr size_t MAX_SHOWN_LINE = 200;

/// A file larger than this is not read (a problem); no parameter file
/// comes near it.
constexpr size_t MAX_PARAM_FILE_SIZE = 64U << 20;

/// What the files held, file by file in the order they are listed. Of two
/// settings of one name the library takes the later line of one file, and
/// the file listed first of two files (it reads them from the last, each
/// replacing what the files after it set).
struct ParamReading {
  FileSetting* settings;  // owned
  int settingCount;
  FileProblem* problems;  // owned
  int problemCount;
  /// The files that were read, and those that do not exist (the library
  /// skips those silently; the user file in $HOME usually does not).
  int filesRead;
  int filesMissing;
  // Owned storage behind the pointers above.
  char** blocks;
  int blockCount;
  int blockCapacity;
  int settingCapacity;
  int problemCapacity;
};

/// Reads the settings in `text` (`length` bytes, any bytes, NULs included)
/// as the contents of `file`, adding them and any malformed lines to
/// `reading`. Returns false when memory runs out.
bool readParamText(const char* file, const char* text, size_t length, ParamReading* reading);

/// Reads every file of `fileList` in order: the value of the library's
/// mca_base_param_files variable, names separated by ','. A relative name
/// is looked for in each directory of `searchPath` (':'-separated; the
/// library's mca_base_param_file_path), else in the current directory.
/// A file that does not exist is counted as missing; one that cannot be
/// read is a problem and the others are still read. Returns false when
/// memory runs out.
bool readParamFiles(const char* fileList, const char* searchPath, ParamReading* reading);

/// Reads one file named by its path (the override file, for example) as
/// readParamFiles reads each of its files.
bool readParamFile(const char* path, ParamReading* reading);

/// The environment entries that keep Open MPI from reading any parameter
/// file, NULL-terminated: what the files set is then the library's
/// default.
extern const char* const WITHOUT_PARAM_FILES[];

/// Whether `name` is a variable that names Open MPI's parameter files,
/// which the entries above set.
bool namesParamFiles(const char* name);

/// The value of `name` in `environment` (NULL-terminated "NAME=VALUE"
/// entries) as the library's getenv finds it, the first entry of that
/// name; null when there is none.
const char* entryValue(const char* const* environment, const char* name);

/// The parameter files the environment lists for Open MPI (its
/// `mca_base_param_files` entry, else its synonym), or null.
const char* listedParamFiles(const char* const* environment);

/// Whether an environment entry ("NAME=VALUE") names the parameter files
/// Open MPI reads (`OMPI_MCA_mca_base_param_files` or its synonym).
bool entryNamesParamFileList(const char* entry);

/// That entry's name, for a reading pointed at other files.
inline constexpr char PARAM_FILE_LIST_ENTRY[] = "OMPI_MCA_mca_base_param_files=";

/// Open MPI's own files lie in its configuration directory: the default
/// list of parameter files is the user's file in the home directory (null:
/// none), then the system's file, which lies beside the override file.
/// Writes that list from the override file's place; false when the place
/// is not in that form, or the list does not fit.
bool defaultParamFileList(const char* home, const char* overrideFile, char* list, size_t size);

/// Writes a setting as a line Open MPI reads back as the same setting.
void writeParamLine(std::FILE* out, const FileSetting& setting);

/// Frees what a reading holds and empties it.
void releaseParamReading(ParamReading* reading);
