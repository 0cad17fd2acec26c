#pragma once

#include <cstddef>

// Where settings come from: the environment entries a library reads as
// settings of its control variables. Pure code over the entries it is
// given; nothing here asks the library.

/// The families of libraries whose ways of reading settings are known.
enum class LibraryFamily { OTHER_FAMILY, MPICH_FAMILY, OPEN_MPI_FAMILY };

/// The family a library's version text (its first line is enough) names.
LibraryFamily familyOfVersion(const char* versionText);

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

/// Who put a setting into the environment: the user, or the launcher that
/// started the process (it exports some settings of its own to every
/// process it starts).
enum class SettingOrigin { USER, LAUNCHER };

/// One environment entry that the library reads, or that looks meant for
/// it. Texts are owned by the scan that holds the setting.
struct EnvironmentSetting {
  const char* name;   // the entry's name, NUL-terminated
  const char* value;  // the text after the first '=', as given
  /// The family's prefix the name starts with ("MPIR_CVAR_", "OMPI_MCA_"...).
  const char* prefix;
  /// Whether the prefix belongs to the library alone: a name with such a
  /// prefix that reaches no variable is a typo. Other software shares the
  /// loose prefixes (MPICH_), so such a name is only a near miss at most.
  bool strict;
  /// The declared name the library reads this entry as: the prefix
  /// replaced by the family's own ("MPICH_X" is "MPIR_CVAR_X"; "OMPI_MCA_x"
  /// is "x").
  const char* variable;
  /// For a name the library reads under a name of its own that is not the
  /// variable's (MPICH's "MPIR_CVAR_NO_LOCAL" sets "MPIR_CVAR_NOLOCAL"), the
  /// variable it sets as measured on MPICH 4.0.2; null otherwise, and for
  /// the names MPICH reads without any variable (debug switches).
  const char* otherNameOf;
  /// Whether the library reads the name although it sets no variable
  /// (MPICH's debug switches read straight from the environment).
  bool readWithoutVariable;
  SettingOrigin origin;
};

/// The settings found in an environment, in the environment's order.
struct EnvironmentScan {
  EnvironmentSetting* settings;  // owned
  int count;
  char* text;  // owned: every name, variable and value, NUL-terminated
};

/// Finds every entry of `environment` (a NULL-terminated array of
/// "NAME=VALUE" texts, as `environ`) whose name carries a prefix `family`
/// reads settings under. Entries without '=' or with an empty name are
/// skipped. An entry the launcher of that family exports is marked
/// LAUNCHER when the environment shows that launcher started the process.
/// Returns false when memory runs out (the scan is then empty). Release
/// with releaseEnvironmentScan.
bool scanEnvironment(LibraryFamily family, const char* const* environment, EnvironmentScan* scan);

/// Frees what a scan holds and empties it.
void releaseEnvironmentScan(EnvironmentScan* scan);

/// Whether the launcher of `family` started this process, as the entries
/// it exports to every process show.
bool launchedByLauncher(LibraryFamily family, const char* const* environment);

/// Whether `name` (of `length` bytes) is one the launcher of `family`
/// exports to every process it starts.
bool isLauncherName(LibraryFamily family, const char* name, size_t length);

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

/// The launchers of `family`; every name null for a family not known.
FamilyLauncher familyLauncher(LibraryFamily family);

/// Whether `family` reads a variable's setting under the variable's own
/// name. Open MPI reads only its prefixed names ("btl" is no setting of
/// it; "OMPI_MCA_btl" is); MPICH's own names carry their prefix already,
/// and a library of no known family may read any name.
bool readsBareNames(LibraryFamily family);

/// A way a name may have meant one of a family's prefixes: the prefix it
/// would have had, and where the rest of the name starts.
struct MisspeltPrefix {
  const char* prefix;    // as the library spells it: "OMPI_MCA_"
  const char* variable;  // what that prefix is replaced by for the variable's name
  size_t restStart;      // the rest of the name, after the misspelt prefix
};

/// Room for every reading misspeltPrefixes may give.
constexpr int MAX_MISSPELT_PREFIXES = 8;

/// The readings of `name` (of `length` bytes) as one of `family`'s strict
/// prefixes misspelt (two neighbouring letters swapped, one letter missing,
/// added or wrong: "OMIP_MCA_", "OMPI_MC_A", "OMP_IMCA_", "MPIR_CVRA_"),
/// followed by a rest of at least one byte; the caller holds each rest,
/// with the variable prefix, against the declared names, and only a name
/// that is declared makes the setting a typo. A name with a prefix spelt
/// right has none; nor does other software's (OMP_NUM_THREADS, OMPI_CC,
/// MPICH_CC, MPIR_HOME), whose rest names no variable. Returns how many
/// were written to `found`.
int misspeltPrefixes(LibraryFamily family, const char* name, size_t length,
                     MisspeltPrefix (&found)[MAX_MISSPELT_PREFIXES]);

/// Whether the environment entry `entry` ("NAME=VALUE") ties a process to
/// the job a launcher or process manager started, rather than setting
/// anything of the user's: the process managers' own names (PMI_, PMIX_,
/// HYDRA_, HYDI_, Slurm's SLURM_ and SLURMD_, MPI_LOCALRANKID...), Open
/// MPI's runtime names (OMPI_ without MCA_) and, with `launched`
/// (launchedByLauncher of either family), the settings its launcher
/// exports. An MPI_Init given such an entry tries to join that job; one
/// run alone needs them removed.
bool isJobEntry(const char* entry, bool launched);
