#include "nevi_info/settings/environment.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

const SettingPrefix SETTING_PREFIXES[] = {
    {LibraryFamily::MPICH_FAMILY, "MPIR_CVAR_", "MPIR_CVAR_", true},
    {LibraryFamily::MPICH_FAMILY, "MPIR_PARAM_", "MPIR_CVAR_", true},
    {LibraryFamily::MPICH_FAMILY, "MPICH_", "MPIR_CVAR_", false},
    {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_MCA_", "", true},
};

// Names MPICH 4.0.2 reads, under each of its three prefixes, for a variable
// declared under another name: read off the library's own list of the names
// it looks up, and each confirmed by setting it before a real MPI_Init
// (the string variables' values cannot be read back, so those three are
// known by where the library keeps them).
struct OtherName {
  const char* stem;
  const char* variable;
};

const OtherName MPICH_OTHER_NAMES[] = {
    {"NO_LOCAL", "MPIR_CVAR_NOLOCAL"},
    {"PORT_RANGE", "MPIR_CVAR_CH3_PORT_RANGE"},
    {"PORTRANGE", "MPIR_CVAR_CH3_PORT_RANGE"},
    {"EVEN_ODD_CLIQUES", "MPIR_CVAR_ODD_EVEN_CLIQUES"},
    {"INTERFACE_HOSTNAME", "MPIR_CVAR_CH3_INTERFACE_HOSTNAME"},
    {"NETWORK_IFACE", "MPIR_CVAR_NEMESIS_TCP_NETWORK_IFACE"},
    {"NAMEPUB_DIR", "MPIR_CVAR_NAMESERV_FILE_PUBDIR"},
};

// Switches MPICH reads straight from the environment, without a variable:
// with them MPI_Init prints what the device can do. The last is read under
// this one name only.
const char* const MPICH_UNDECLARED_SWITCHES[] = {
    "CH4_OFI_CAPABILITY_SETS_DEBUG",
    "CH4_UCX_CAPABILITY_DEBUG",
    "MEM_CATEGORY_INFORMATION",
};
const char* const MPICH_DEBUG_CVARS = "MPIR_CVAR_DEBUG_CVARS";

// What each family's launcher exports to every process it starts: read off
// `mpiexec -n 1 env` of MPICH 4.0 and `mpirun -n 1 env` of Open MPI 4.1
// (the two oversubscription settings only with --oversubscribe).
const char* const MPICH_LAUNCHER_NAMES[] = {
    "MPIR_CVAR_CH3_INTERFACE_HOSTNAME",
};
const char* const OPEN_MPI_LAUNCHER_NAMES[] = {
    "OMPI_MCA_ess",
    "OMPI_MCA_ess_base_jobid",
    "OMPI_MCA_ess_base_vpid",
    "OMPI_MCA_initial_wdir",
    "OMPI_MCA_mpi_oversubscribe",
    "OMPI_MCA_orte_app_num",
    "OMPI_MCA_orte_bound_at_launch",
    "OMPI_MCA_orte_ess_node_rank",
    "OMPI_MCA_orte_ess_num_procs",
    "OMPI_MCA_orte_hnp_uri",
    "OMPI_MCA_orte_jobfam_session_dir",
    "OMPI_MCA_orte_launch",
    "OMPI_MCA_orte_local_daemon_uri",
    "OMPI_MCA_orte_num_nodes",
    "OMPI_MCA_orte_precondition_transports",
    "OMPI_MCA_orte_tmpdir_base",
    "OMPI_MCA_orte_top_session_dir",
    "OMPI_MCA_pmix",
    "OMPI_MCA_rmaps_base_oversubscribe",
    "OMPI_MCA_shmem_RUNTIME_QUERY_hint",
};

// Entries only a launcher sets: the process manager's connection for
// MPICH's, the address of the daemon that started the process for Open
// MPI's.
const char* const MPICH_LAUNCHER_MARKS[] = {"PMI_FD", "PMI_PORT"};
const char* const OPEN_MPI_LAUNCHER_MARKS[] = {"OMPI_MCA_orte_hnp_uri", "OMPI_MCA_orte_launch"};

// Where the launchers tell each process how many they started: Open MPI's
// mpirun, MPICH's mpiexec and Slurm's pmi2 plugin, and Slurm's srun with any
// plugin (its step's task count: SLURM_NTASKS also reaches a batch script
// and the shell of an allocation, where no step runs). A launcher started
// inside another's job leaves its own entry beside the one it inherited
// (MPICH's mpiexec inside an allocation starts its proxies through srun,
// as one task per host), so the libraries' launchers come first. The PMIx
// servers of mpirun and srun give a rank (PMIX_RANK) but no size.
const char* const JOB_SIZE_NAMES[] = {"OMPI_COMM_WORLD_SIZE", "PMI_SIZE", "SLURM_STEP_NUM_TASKS"};

const FamilyLauncher FAMILY_LAUNCHERS[] = {
    {LibraryFamily::MPICH_FAMILY, "MPICH", "mpiexec", "pmi2"},
    {LibraryFamily::OPEN_MPI_FAMILY, "Open MPI", "mpirun", "pmix"},
};

bool sameName(const char* name, size_t length, const char* other) {
  return std::strlen(other) == length && std::strncmp(name, other, length) == 0;
}

template <size_t N>
bool listHolds(const char* const (&list)[N], const char* name, size_t length) {
  return std::ranges::any_of(list,
                             [&](const char* listed) { return sameName(name, length, listed); });
}

const char* otherNameTarget(const char* stem, size_t length) {
  for (const OtherName& other : MPICH_OTHER_NAMES) {
    if (sameName(stem, length, other.stem)) return other.variable;
  }
  return nullptr;
}

// Appends `length` bytes and a NUL at `*cursor`; returns where they start.
char* append(char** cursor, const char* text, size_t length) {
  char* start = *cursor;
  std::memcpy(start, text, length);
  start[length] = '\0';
  *cursor += length + 1;
  return start;
}

}  // namespace

const SettingPrefix* settingPrefixOf(LibraryFamily family, const char* name, size_t length) {
  for (const SettingPrefix& prefix : SETTING_PREFIXES) {
    const size_t prefixLength = std::strlen(prefix.prefix);
    if (prefix.family == family && length > prefixLength &&
        std::strncmp(name, prefix.prefix, prefixLength) == 0) {
      return &prefix;
    }
  }
  return nullptr;
}

LibraryFamily familyOfVersion(const char* versionText) {
  const char* end = std::strchr(versionText, '\n');
  const size_t length =
      end != nullptr ? static_cast<size_t>(end - versionText) : std::strlen(versionText);
  const auto holds = [&](const char* word) {
    const size_t wordLength = std::strlen(word);
    for (size_t i = 0; i + wordLength <= length; ++i) {
      if (std::strncmp(versionText + i, word, wordLength) == 0) return true;
    }
    return false;
  };
  if (holds("Open MPI")) return LibraryFamily::OPEN_MPI_FAMILY;
  if (holds("MPICH")) return LibraryFamily::MPICH_FAMILY;
  return LibraryFamily::OTHER_FAMILY;
}

bool isLauncherName(LibraryFamily family, const char* name, size_t length) {
  switch (family) {
    case LibraryFamily::MPICH_FAMILY:
      return listHolds(MPICH_LAUNCHER_NAMES, name, length);
    case LibraryFamily::OPEN_MPI_FAMILY:
      return listHolds(OPEN_MPI_LAUNCHER_NAMES, name, length);
    default:
      return false;
  }
}

bool announcedJobSize(const char* const* environment, AnnouncedSize* announced) {
  for (const char* name : JOB_SIZE_NAMES) {
    const size_t length = std::strlen(name);
    for (const char* const* entry = environment; *entry != nullptr; ++entry) {
      if (std::strncmp(*entry, name, length) != 0 || (*entry)[length] != '=') continue;
      const char* digits = *entry + length + 1;
      char* end = nullptr;
      const long long size = std::strtoll(digits, &end, 10);
      // Not a count: no launcher wrote it, and the next name may tell.
      if (*digits < '0' || *digits > '9' || *end != '\0' || size <= 0) break;
      *announced = {name, size};
      return true;
    }
  }
  return false;
}

FamilyLauncher familyLauncher(LibraryFamily family) {
  for (const FamilyLauncher& known : FAMILY_LAUNCHERS) {
    if (known.family == family) return known;
  }
  return {family, nullptr, nullptr, nullptr};
}

bool readsBareNames(LibraryFamily family) { return family != LibraryFamily::OPEN_MPI_FAMILY; }

namespace {

// Whether `a` and `b` differ by at most one edit: a byte missing, added or
// replaced, or two neighbouring bytes swapped.
bool oneEditApart(const char* a, size_t aLength, const char* b, size_t bLength) {
  if (aLength == bLength) {
    size_t first = 0;
    while (first < aLength && a[first] == b[first]) ++first;
    if (first == aLength) return true;
    if (std::strncmp(a + first + 1, b + first + 1, aLength - first - 1) == 0) return true;
    return first + 1 < aLength && a[first] == b[first + 1] && a[first + 1] == b[first] &&
           std::strncmp(a + first + 2, b + first + 2, aLength - first - 2) == 0;
  }
  if (aLength + 1 != bLength && bLength + 1 != aLength) return false;
  const char* shorter = aLength < bLength ? a : b;
  const char* longer = aLength < bLength ? b : a;
  const size_t length = std::min(aLength, bLength);
  size_t first = 0;
  while (first < length && shorter[first] == longer[first]) ++first;
  return std::strncmp(shorter + first, longer + first + 1, length - first) == 0;
}

}  // namespace

int misspeltPrefixes(LibraryFamily family, const char* name, size_t length,
                     MisspeltPrefix (&found)[MAX_MISSPELT_PREFIXES]) {
  int count = 0;
  for (const SettingPrefix& known : SETTING_PREFIXES) {
    if (known.family != family || !known.strict) continue;
    const size_t prefixLength = std::strlen(known.prefix);
    if (length >= prefixLength && std::strncmp(name, known.prefix, prefixLength) == 0) return 0;
    for (size_t start = prefixLength - 1; start <= prefixLength + 1; ++start) {
      if (start >= length || count == MAX_MISSPELT_PREFIXES) continue;
      if (!oneEditApart(name, start, known.prefix, prefixLength)) continue;
      found[count++] = {known.prefix, known.variablePrefix, start};
    }
  }
  return count;
}

namespace {

// The prefixes of names that process managers and runtimes set for the
// processes of a job, and never a user's setting.
const char* const JOB_PREFIXES[] = {"PMI_", "PMIX_", "HYDRA_", "HYDI_", "SLURM_", "SLURMD_"};
const char* const JOB_NAMES[] = {"MPI_LOCALRANKID", "MPI_LOCALNRANKS"};

}  // namespace

bool isJobEntry(const char* entry, bool launched) {
  const char* equalsSign = std::strchr(entry, '=');
  const size_t length =
      equalsSign != nullptr ? static_cast<size_t>(equalsSign - entry) : std::strlen(entry);
  for (const char* prefix : JOB_PREFIXES) {
    if (std::strncmp(entry, prefix, std::strlen(prefix)) == 0) return true;
  }
  if (listHolds(JOB_NAMES, entry, length)) return true;
  if (std::strncmp(entry, "OMPI_", 5) == 0 && std::strncmp(entry, "OMPI_MCA_", 9) != 0) return true;
  return launched && (isLauncherName(LibraryFamily::MPICH_FAMILY, entry, length) ||
                      isLauncherName(LibraryFamily::OPEN_MPI_FAMILY, entry, length));
}

bool launchedByLauncher(LibraryFamily family, const char* const* environment) {
  for (const char* const* entry = environment; *entry != nullptr; ++entry) {
    const char* equalsSign = std::strchr(*entry, '=');
    if (equalsSign == nullptr) continue;
    const size_t length = static_cast<size_t>(equalsSign - *entry);
    if ((family == LibraryFamily::MPICH_FAMILY &&
         listHolds(MPICH_LAUNCHER_MARKS, *entry, length)) ||
        (family == LibraryFamily::OPEN_MPI_FAMILY &&
         listHolds(OPEN_MPI_LAUNCHER_MARKS, *entry, length))) {
      return true;
    }
  }
  return false;
}

bool scanEnvironment(LibraryFamily family, const char* const* environment, EnvironmentScan* scan) {
  *scan = {};
  // First pass: how many settings and how many bytes of text they need:
  // the name, the variable's name (at most the variable prefix longer) and
  // the value.
  int count = 0;
  size_t textBytes = 0;
  for (const char* const* entry = environment; *entry != nullptr; ++entry) {
    const char* equalsSign = std::strchr(*entry, '=');
    if (equalsSign == nullptr || equalsSign == *entry) continue;
    const size_t length = static_cast<size_t>(equalsSign - *entry);
    const SettingPrefix* prefix = settingPrefixOf(family, *entry, length);
    if (prefix == nullptr) continue;
    ++count;
    textBytes +=
        2 * (length + 1) + std::strlen(prefix->variablePrefix) + std::strlen(equalsSign + 1) + 1;
  }
  if (count == 0) return true;
  scan->settings = static_cast<EnvironmentSetting*>(
      std::calloc(static_cast<size_t>(count), sizeof(EnvironmentSetting)));
  scan->text = static_cast<char*>(std::malloc(textBytes));
  if (scan->settings == nullptr || scan->text == nullptr) {
    releaseEnvironmentScan(scan);
    return false;
  }

  const bool launched = launchedByLauncher(family, environment);
  char* cursor = scan->text;
  for (const char* const* entry = environment; *entry != nullptr; ++entry) {
    const char* equalsSign = std::strchr(*entry, '=');
    if (equalsSign == nullptr || equalsSign == *entry) continue;
    const size_t length = static_cast<size_t>(equalsSign - *entry);
    const SettingPrefix* prefix = settingPrefixOf(family, *entry, length);
    if (prefix == nullptr) continue;

    EnvironmentSetting& setting = scan->settings[scan->count++];
    setting.name = append(&cursor, *entry, length);
    setting.value = append(&cursor, equalsSign + 1, std::strlen(equalsSign + 1));
    setting.prefix = prefix->prefix;
    setting.strict = prefix->strict;
    const size_t prefixLength = std::strlen(prefix->prefix);
    const char* stem = *entry + prefixLength;
    const size_t stemLength = length - prefixLength;
    char* variable = cursor;
    cursor = stpcpy(cursor, prefix->variablePrefix);
    setting.variable = variable;
    append(&cursor, stem, stemLength);
    if (family == LibraryFamily::MPICH_FAMILY) {
      setting.otherNameOf = otherNameTarget(stem, stemLength);
      setting.readWithoutVariable = listHolds(MPICH_UNDECLARED_SWITCHES, stem, stemLength) ||
                                    sameName(*entry, length, MPICH_DEBUG_CVARS);
    }
    setting.origin = launched && isLauncherName(family, *entry, length) ? SettingOrigin::LAUNCHER
                                                                        : SettingOrigin::USER;
  }
  return true;
}

void releaseEnvironmentScan(EnvironmentScan* scan) {
  std::free(scan->settings);
  std::free(scan->text);
  *scan = {};
}
