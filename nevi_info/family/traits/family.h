#pragma once

#include <cstddef>

// Everything known about a family of MPI libraries, in one table of traits
// per family: how it names settings in the environment (prefixes and other
// names), what its launcher exports, which parameter files it reads and
// where, how it reads a value's text, and what its tool interface reports
// and when. The rest of the program asks these functions instead of
// branching on the family. Pure: nothing here calls MPI.

/// The families of libraries whose ways are known.
enum class LibraryFamily { OTHER_FAMILY, MPICH_FAMILY, OPEN_MPI_FAMILY };

/// The family a library's version text (its first line is enough) names.
LibraryFamily familyOfVersion(const char* versionText);

/// The family whose library file `name` is ("libmpich.so.12",
/// "libmpi.so.40", or the Fortran and C++ libraries beside the C one, as an
/// application's DT_NEEDED entries hold them); OTHER for any other file.
LibraryFamily familyOfLibraryName(const char* name);

// ---- Names in the environment

/// How a family names the settings of a variable in the environment: a
/// setting's prefix is replaced by `variablePrefix` to give the variable's
/// name. `strict` prefixes belong to the library alone: a name with one
/// that reaches no variable is a typo. Other software shares the loose
/// ones, so such a name is only a near miss at most.
struct SettingPrefix {
  LibraryFamily family;
  const char* prefix;
  const char* variablePrefix;
  bool strict;
};

/// The prefix of `family` that the entry name `name` (of `length` bytes)
/// starts with and goes on past, or null.
const SettingPrefix* settingPrefixOf(LibraryFamily family, const char* name, size_t length);

/// The prefixes of `family`, `*count` of them side by side from the one
/// returned (none, and null, for a library of no known family).
const SettingPrefix* settingPrefixes(LibraryFamily family, int* count);

/// The variable that `family` sets under another name: the rest of a name
/// after one of its prefixes (`stem`, `length` bytes: "NAMEPUB_DIR" of
/// "MPICH_NAMEPUB_DIR") that the library reads for a variable declared
/// under another name ("MPIR_CVAR_NAMESERV_FILE_PUBDIR"); null when the
/// stem is no such name.
const char* otherNameOf(LibraryFamily family, const char* stem, size_t length);

/// Whether `family` reads a variable's setting under the variable's own
/// name. Open MPI reads only its prefixed names ("btl" is no setting of
/// it; "OMPI_MCA_btl" is); MPICH's own names carry their prefix already,
/// and a library of no known family may read any name.
bool readsBareNames(LibraryFamily family);

/// Whether every name `family` reads settings under carries one of its
/// prefixes (MPICH's own variables' names carry theirs), so that an
/// environment without any holds no setting of it; a library of no known
/// family may read any name.
bool readsOnlyPrefixedNames(LibraryFamily family);

// ---- The launcher

/// Whether `name` (of `length` bytes) is an entry the launcher of `family`
/// exports to every process it starts.
bool isLauncherName(LibraryFamily family, const char* name, size_t length);

/// Whether the environment entry name `name` (of `length` bytes) is one
/// only the launcher of `family` sets: its presence shows the launcher
/// started the process.
bool isLauncherMark(LibraryFamily family, const char* name, size_t length);

/// Whether the launcher of `family` started this process, as the entries
/// of `environment` (NULL-terminated "NAME=VALUE" texts) that only it sets
/// show.
bool launchedByLauncher(LibraryFamily family, const char* const* environment);

/// How many processes the launcher that started this one announced, and the
/// entry that said so.
struct AnnouncedSize {
  const char* name;  // the entry's name, without its value
  long long size;
};

/// The job size announced in `environment` by the launcher that started
/// the process (Open MPI's, MPICH's, or Slurm's srun, whichever plugin it
/// ran with), into `announced`; false when no launcher announced one.
bool announcedJobSize(const char* const* environment, AnnouncedSize* announced);

/// How the processes of a library of a family are started as one job:
/// with the family's own launcher, or with Slurm's srun and the plugin the
/// library joins a step through.
struct FamilyLauncher {
  LibraryFamily family;
  const char* library;     // the family's name; null for a family not known
  const char* launcher;    // the launcher the family's libraries install
  const char* srunPlugin;  // srun's --mpi= for the family's libraries
};

/// Whether `name`, a variable's own name or an environment entry's, is one
/// a launcher gives every process of one job alike but each job its own (a
/// job's name, its launcher's address and session directory).
bool isPerJobName(const char* name);

/// The launchers of `family`; every name null for a family not known.
FamilyLauncher familyLauncher(LibraryFamily family);

/// The commands that start `family`'s launcher, its specific name first
/// (Debian's mpiexec may belong to the other library), NULL-terminated;
/// MPICH's for a library of no known family.
const char* const* launcherCommands(LibraryFamily family);

/// Whether `family`'s launcher must be given leave to start more processes
/// than the host has cores (--oversubscribe) and, as root, to run at all
/// (--allow-run-as-root): Open MPI's mpirun.
bool launcherNeedsLeave(LibraryFamily family);

/// Whether a setting of `variable` can start one process and still fail
/// every job that sends a message: Open MPI's btl, pml and mtl selections
/// and their components' interfaces; MPICH's network modules and shared
/// memory and the variables that choose between them (MPICH's for a
/// library of no known family).
bool failsOnlyBetweenProcesses(LibraryFamily family, const char* variable);

/// Whether `name`, a variable's own name or an environment entry's, is one
/// a launcher of any family gives each process a value of its own (a
/// rank, a host's address): such values differ between the processes of
/// one job by design.
bool isPerProcessName(const char* name);

// ---- Parameter files

/// Whether `family` reads parameter files besides the environment (Open
/// MPI's mca-params.conf files).
bool readsParamFiles(LibraryFamily family);

/// Open MPI's parameter files: the user's (under the home directory), the
/// system's and the override file (in the library's configuration
/// directory), and that directory as Debian's build has it, for when the
/// library cannot be asked.
inline constexpr char OPEN_MPI_USER_PARAM_FILE[] = ".openmpi/mca-params.conf";
inline constexpr char OPEN_MPI_SYSTEM_PARAM_FILE[] = "openmpi-mca-params.conf";
inline constexpr char OPEN_MPI_OVERRIDE_PARAM_FILE[] = "openmpi-mca-params-override.conf";
inline constexpr char OPEN_MPI_CONFIG_DIRECTORY[] = "/etc/openmpi";

// ---- Values

/// The power of two that a size's letter multiplies by, as both libraries'
/// readers that take sizes spell them: 10 for k, 20 for m, 30 for g, in
/// either case; 0 for any other byte.
int sizeSuffixShift(char letter);

/// Whether `family` refuses every text it cannot read (MPI_T_init_thread
/// then fails), so that a value that moved from its default was read, even
/// as a word this program cannot map.
bool refusesUnreadText(LibraryFamily family);

/// Whether `family` reads an integer digit by digit into an int, so that a
/// number past the int range wraps (MPICH).
bool wrapsLongIntegers(LibraryFamily family);

/// Whether `family` reads a variable of two integers as a range
/// "LOW:HIGH" (MPICH's port range).
bool readsRanges(LibraryFamily family);

/// Whether `family` lists the words an integer variable takes in its
/// description, and takes exactly those (MPICH's algorithm variables).
bool listsWordsInDescriptions(LibraryFamily family);

/// Whether `family` selects components by frameworks' variables (Open
/// MPI's btl, pml, ...), whose lists its tool interface takes unread.
bool selectsComponents(LibraryFamily family);

// ---- The tool interface

/// Whether `family` declares the variables of every device and network
/// module, built or not, and names the one built in its version text
/// (MPICH: "MPICH Device: ch4:ucx"); the others' variables are never read.
bool declaresUnbuiltDevices(LibraryFamily family);

/// Whether `family` has variables that take only their default: a value it
/// reads whole but holds otherwise was ignored (Open MPI: "the
/// user-supplied value was ignored").
bool hasDefaultOnlyVariables(LibraryFamily family);

/// Whether `family`'s tool interface reports a text variable's default
/// whatever is set, reading the setting only in MPI_Init (MPICH 4.0.2).
bool textReportsDefault(LibraryFamily family);

/// Whether `family`'s tool interface is known to hold a text as set, so
/// that a text it holds says only that it was read, not that MPI_Init can
/// use it (Open MPI).
bool holdsTextAsSet(LibraryFamily family);

/// Whether `family`, refusing a setting while MPI_T_init_thread opens,
/// stops at the variable it could not read, the last it declares, and
/// names it in its text for the code (MPICH).
bool namesRefusedVariable(LibraryFamily family);

/// Whether `family` explains an error code (MPI_Error_string) at any time;
/// Open MPI ends the whole process when asked before MPI_Init.
bool explainsErrorsBeforeInit(LibraryFamily family);
