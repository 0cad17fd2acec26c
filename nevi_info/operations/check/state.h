#pragma once

// What the check's files share: the settings being judged and the check
// that holds them. Private to the check.

#include <cstddef>

#include "nevi_info/operations/check/check.h"
#include "nevi_info/model/declared/declared.h"
#include "nevi_info/base/memory/array.h"
#include "nevi_info/base/memory/owned.h"
#include "nevi_info/library/children/children.h"
#include "nevi_info/base/suggest/suggest.h"
#include "nevi_info/family/verdict/judging.h"

/// One setting as the check judges it: an environment entry or a
/// parameter file's line.
struct Setting {
  const char* name;  // NUL-terminated
  size_t nameLength;
  const char* value;
  int entry;                    // position in the environment, or -1 for a file's line
  const SettingPrefix* prefix;  // null: the name is a variable's own name
  size_t stem;                  // where the name's rest after its prefix starts
  const char* meant;            // the rest a misspelt prefix meant, or null
  int variable;                 // position in the declared names, or -1
  SettingStatus status;
  char* held;  // the library's value as text, owned
  const char* reason;
  int conflictWith;  // position in the settings list, or -1
  Suggestions* suggestions;
  const char* defaultValue;  // from the reading without any setting, or null
  const char* libraryText;   // the library's words on a refusal, or null
  const char* reached;       // the variable one of the family's other names reaches
  bool launcher;             // set by the launcher that started this process
  const char* place;         // FILE:LINE of a parameter file's setting, or null
  bool hidden;  // a name under a shared prefix, not reported unless it proves to be a setting
  char* words;  // a reason written for this setting, owned, or null
  // Open MPI holds something else than a text it reads whole: the variable
  // takes only its default if it still holds that.
  bool keptFromVariable;
  // The condition the variable's description puts on another variable's
  // value, read where the variable is judged: its name and the word that
  // must hold (or, with gateMustHold false, must not), owned by the check;
  // null when it has none the rule reads.
  const char* gateVariable;
  const char* gateValue;
  bool gateMustHold;
};

/// Readings of the library in other processes are bounded: past this many
/// for one check, what is left unfound stays as the program alone judges it.
constexpr int MAX_READINGS = 64;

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

struct Check {
  Entries entries;
  DeclaredNames declared;
  FoundSettings found;
  Owned<Setting> settings;
  int settingCount;
  Owned<Suggestions> suggestions;
  int suggestionCount;
  int opening;               // MPI_T_init_thread's result in this process
  int crashed;               // the signal the library died of while opening here, or 0
  int exited;                // the status it ended the process with while opening, or 0
  Owned<bool> refused;       // per environment entry: the library refuses it
  Owned<char*> refusalText;  // per environment entry, owned, or null
  Reading base;              // the reading the settings are judged by after a refusal
  Reading defaults;          // the reading without any setting
  int readings;              // made so far
  bool readingFailed;        // a reading gave no answer: the check cannot pass
  bool readingsRanOut;       // the refusal search stopped at MAX_READINGS
  // Open MPI's parameter files as this process's library reads them, and
  // their settings, judged after the environment's.
  LibraryParamFiles files;
  bool fileProblems;  // a line or a file that sets nothing
  Owned<Setting> fileSettings;
  int fileSettingCount;
  Owned<char*> filePlaces;  // per file setting: FILE:LINE, owned
  Owned<char*> fileTexts;   // per file setting: what overrides it or refuses it, owned
  Owned<Suggestions> fileSuggestions;
  // The files' lines the library refuses or dies of, found as the
  // environment's are (per setting of `files`), with the library's words.
  Owned<bool> fileRefused;
  Owned<char*> fileRefusalText;
  FileCopies copies;
  // The MPI_Init trial: the settings in question (positions in `settings`)
  // and the trial with all of them, under way.
  Owned<int> trialCandidates;
  int trialCandidateCount;
  bool trialAsked;    // -init: MPI_Init judges every setting
  bool trialRunning;  // the trial with every setting was started beside the readings
  PendingReading trialAll;
  int trials;         // started so far
  bool trialPassed;   // MPI_Init started with every setting
  // The trial between processes, under the library's launcher: its
  // command before the program, and the trial under way.
  char launcher[4096];
  const char* launch[8];
  PendingReading pairTrial;
  Array<char*> texts;  // the reasons written for inert settings, owned

  Check() = default;
  ~Check();
  Check(const Check&) = delete;
  Check& operator=(const Check&) = delete;
  Check(Check&&) = delete;
  Check& operator=(Check&&) = delete;
};

/// Whether the library ended its opening here, of a signal or by exit():
/// then it is never asked again by this process.
inline bool diedOpening(const Check* check) { return check->crashed != 0 || check->exited != 0; }

// ---- Settings (settings.cpp)

/// Finds the settings among the environment's entries, marks the
/// launcher's, and orders them for the report. False when memory ran out.
bool collectSettings(Check* check);
/// Marks settings of one variable that ask for different things.
void findConflicts(Check* check);
/// A slot for a setting's suggestions, or null when every slot is taken.
Suggestions* suggestionSlot(Check* check);

// ---- Judging against the library (judge.cpp)

/// Judges one environment setting: refused as the readings found, else
/// against the value held in this process, or in the reading without the
/// refused ones.
void judgeOne(Check* check, Setting* setting, CheckSink& printer);
/// Judges a setting against the variable at `index` in this process.
void judgeSetting(Check* check, Setting* setting, int index, CheckSink& printer);
/// Judges a setting against the value a reading gave its variable.
void judgeReadSetting(Setting* setting, const Declared& declared);
/// Judges a framework's component selection (Open MPI).
void judgeComponents(Check* check, Setting* setting, int index, char** text, Suggestions* slot);
/// Judges a setting that was not taken as written against the variable's
/// default from the reading without any setting.
void judgeAgainstDefaultReading(Check* check, Setting* setting);

// ---- Readings of the library in other processes (library_readings.cpp)

/// Starts a reading with the entries whose `keep` flag is set; with
/// `withoutFiles`, Open MPI reads no parameter file.
void startWith(Check* check, const bool* keep, PendingReading* pending, bool withoutFiles = false);
/// One reading with the entries whose `keep` flag is set, waited for.
bool readWith(Check* check, const bool* keep, Reading* reading, CheckSink* printer);
/// A reading that gave no answer: the printer hears how it ended, and the
/// check cannot pass.
void reportReadingFailure(Check* check, const Reading& reading, CheckSink* printer);
/// Every entry kept but those the library refuses.
Owned<bool> keptWithoutRefused(const Check* check);
/// Whether an entry's name starts with one of the family's prefixes.
bool hasFamilyPrefix(const Check* check, const char* entry);
/// Starts the reading without any setting, before this process opens the
/// library; false when there is no setting to leave out.
bool startDefaults(Check* check, PendingReading* pending);
/// Starts the reading of the defaults with the whole environment, which
/// holds no setting, and without the parameter files.
void startWithoutFiles(Check* check, PendingReading* pending);

// ---- Parameter files' lines left out (file_lines.cpp)

/// Learns which parameter files the library reads, from this process's
/// library or, when it died here, from a reading without the listed files;
/// false when neither names them (or memory ran out). Makes room for the
/// marks of refused lines.
bool learnParamFiles(Check* check);
/// The entries that make a reading read only the listed files' lines
/// `keepLine` marks (per setting of `files` before `overrideFrom`; null:
/// every line not refused), through temporary copies, NULL-terminated; null
/// when the copies could not be made. They live as long as the check. The
/// override file's lines are always read: the library lets no setting
/// replace that file.
const char* const* fileCopyEntries(Check* check, const bool* keepLine);
/// Starts a reading with the entries `keep` marks and only the files'
/// lines `keepLine` marks (see fileCopyEntries).
void startWithLines(Check* check, const bool* keep, const bool* keepLine,
                    PendingReading* pending);

// ---- The refusal search (refusals.cpp)

/// The library refused its opening: finds the settings it refuses, then
/// reads it without them, the reading every other setting is judged by.
void findRefusals(Check* check, const char* lastDeclared, CheckSink* printer);

// ---- Parameter files (param_settings.cpp)

/// Reads the library's parameter files and makes room for their settings.
bool readParameterFiles(Check* check);
/// Judges every setting of the parameter files.
void judgeFileSettings(Check* check, CheckSink& printer);
/// Whether a file's setting was not taken as written.
bool filesNeedDefaults(const Check* check);

// ---- MPI_Init as the last judge (trial.cpp)

/// Starts a trial with every entry but what ties the process to a job, the
/// settings the library refuses, and the candidates `chosen` does not
/// mark (`count` of them; none: every setting); under `launch`, the
/// library's launcher, the trial between processes.
void startTrialWith(Check* check, const int* candidates, int count, const bool* chosen,
                    PendingReading* pending, const char* const* launch = nullptr);
/// Starts MPI_Init alone with every setting the tool interface did not
/// refuse, beside the readings; false when no environment setting meets
/// the library, and no trial is made.
bool startFullTrial(Check* check);
/// The settings judged, chooses those in question: every one judged ok or
/// unverified when the full trial runs or `asked` (-init), else those the
/// tool interface could not show taken, for whom the trial starts now.
/// False when no trial runs.
bool prepareTrial(Check* check, bool asked);
/// Waits for that trial; when MPI_Init failed, finds the setting that makes
/// it fail, the one its words name or else by halving, refused with the
/// library's words, and marks those MPI_Init took ok.
void judgeByTrial(Check* check, CheckSink& printer);

/// A trial's candidate (a position in `settings`, or below -1 a parameter
/// file's line) and where its owned text lives.
struct CandidateSlot {
  Setting* setting;
  char** text;
};
CandidateSlot candidateSlot(Check* check, int candidate);
constexpr bool isLineCandidate(int candidate) { return candidate < -1; }

// ---- What a trial shows besides starting (after_init.cpp)

/// Judges the candidates by a trial that started: a value the library
/// holds after MPI_Init other than before is ignored (its default) or
/// misread; a notice of the library that it ignores a value, or that two
/// settings exclude each other, names them with its words.
void judgeAfterInit(Check* check, const Reading& trial);
/// The candidate (its position among the candidates) whose variable the
/// words of a failed trial name, the longest name they hold, or -1.
int namedCandidate(Check* check, const char* failure);

// ---- The trial between processes (between.cpp)

/// Starts two processes under the library's launcher with every setting,
/// when a setting can only fail between processes (a transport's
/// selection or interfaces): false when none can, when the check runs
/// inside a job (then the printer hears that it was not tried), or when
/// the library's launcher is not on the environment's PATH.
bool startBetweenTrial(Check* check, CheckSink* printer);
/// Waits for that trial; when it failed and MPI_Init alone started, the
/// setting between processes its words name, or the only one, is refused
/// with them.
void judgeBetween(Check* check, CheckSink& printer);

// ---- Variables never read (inert.cpp)

/// Reads the condition in the description of the variable a setting
/// reaches into the setting.
void readSettingGate(Check* check, Setting* setting, const char* description);
/// Marks inert every setting judged ok (or unverified by its value alone)
/// whose variable the library, as built and configured, never reads.
void findInert(Check* check);

// ---- The report (report.cpp)

/// Hands every reported setting to the printer, then the counts; true when
/// something was found (a problem, or a reading without answer).
bool reportSettings(CheckSink& printer, Check* check);
