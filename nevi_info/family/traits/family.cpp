#include "nevi_info/family/traits/family.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// One family's traits.
struct FamilyTraits {
  bool readsBareNames;
  bool readsOnlyPrefixedNames;
  bool readsParamFiles;
  bool refusesUnreadText;
  bool wrapsLongIntegers;
  bool readsRanges;
  bool listsWordsInDescriptions;
  bool selectsComponents;
  bool declaresUnbuiltDevices;
  bool hasDefaultOnlyVariables;
  bool textReportsDefault;
  bool holdsTextAsSet;
  bool namesRefusedVariable;
  bool explainsErrorsBeforeInit;
};

// Measured on MPICH 4.0.2 and Open MPI 4.1.4; a library of no known family
// is taken to read any name, and nothing else is assumed of it.
constexpr FamilyTraits OTHER_TRAITS = {
    .readsBareNames = true,
    .readsOnlyPrefixedNames = false,
    .readsParamFiles = false,
    .refusesUnreadText = false,
    .wrapsLongIntegers = false,
    .readsRanges = false,
    .listsWordsInDescriptions = false,
    .selectsComponents = false,
    .declaresUnbuiltDevices = false,
    .hasDefaultOnlyVariables = false,
    .textReportsDefault = false,
    .holdsTextAsSet = false,
    .namesRefusedVariable = false,
    .explainsErrorsBeforeInit = true,
};
constexpr FamilyTraits MPICH_TRAITS = {
    .readsBareNames = true,
    .readsOnlyPrefixedNames = true,
    .readsParamFiles = false,
    .refusesUnreadText = true,
    .wrapsLongIntegers = true,
    .readsRanges = true,
    .listsWordsInDescriptions = true,
    .selectsComponents = false,
    .declaresUnbuiltDevices = true,
    .hasDefaultOnlyVariables = false,
    .textReportsDefault = true,
    .holdsTextAsSet = false,
    .namesRefusedVariable = true,
    .explainsErrorsBeforeInit = true,
};
constexpr FamilyTraits OPEN_MPI_TRAITS = {
    .readsBareNames = false,
    .readsOnlyPrefixedNames = true,
    .readsParamFiles = true,
    .refusesUnreadText = false,
    .wrapsLongIntegers = false,
    .readsRanges = false,
    .listsWordsInDescriptions = false,
    .selectsComponents = true,
    .declaresUnbuiltDevices = false,
    .hasDefaultOnlyVariables = true,
    .textReportsDefault = false,
    .holdsTextAsSet = true,
    .namesRefusedVariable = false,
    .explainsErrorsBeforeInit = false,
};

const FamilyTraits& traitsOf(LibraryFamily family) {
  switch (family) {
    case LibraryFamily::MPICH_FAMILY:
      return MPICH_TRAITS;
    case LibraryFamily::OPEN_MPI_FAMILY:
      return OPEN_MPI_TRAITS;
    case LibraryFamily::OTHER_FAMILY:
      break;
  }
  return OTHER_TRAITS;
}

const SettingPrefix SETTING_PREFIXES[] = {
    {LibraryFamily::MPICH_FAMILY, "MPIR_CVAR_", "MPIR_CVAR_", true},
    {LibraryFamily::MPICH_FAMILY, "MPIR_PARAM_", "MPIR_CVAR_", true},
    {LibraryFamily::MPICH_FAMILY, "MPICH_", "MPIR_CVAR_", false},
    {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_MCA_", "", true},
};

// The names MPICH 4.0.2 reads, under each of its three prefixes, for a
// variable declared under another name: the `alt-env` names of the
// variables' declarations in its sources (tag v4.0.2), each confirmed by
// setting it before a real MPI_Init.
struct OtherName {
  LibraryFamily family;
  const char* stem;
  const char* variable;
};

const OtherName OTHER_NAMES[] = {
    {LibraryFamily::MPICH_FAMILY, "NO_LOCAL", "MPIR_CVAR_NOLOCAL"},
    {LibraryFamily::MPICH_FAMILY, "PORT_RANGE", "MPIR_CVAR_CH3_PORT_RANGE"},
    {LibraryFamily::MPICH_FAMILY, "PORTRANGE", "MPIR_CVAR_CH3_PORT_RANGE"},
    {LibraryFamily::MPICH_FAMILY, "EVEN_ODD_CLIQUES", "MPIR_CVAR_ODD_EVEN_CLIQUES"},
    {LibraryFamily::MPICH_FAMILY, "INTERFACE_HOSTNAME", "MPIR_CVAR_CH3_INTERFACE_HOSTNAME"},
    {LibraryFamily::MPICH_FAMILY, "NETWORK_IFACE", "MPIR_CVAR_NEMESIS_TCP_NETWORK_IFACE"},
    {LibraryFamily::MPICH_FAMILY, "NAMEPUB_DIR", "MPIR_CVAR_NAMESERV_FILE_PUBDIR"},
};

// What each family's launcher sets for the processes it starts, read off
// `mpiexec -n 1 env` of MPICH 4.0 and `mpirun -n 1 env` of Open MPI 4.1 (the
// two oversubscription settings only with --oversubscribe): `exported`, to
// every process; `perProcess`, a value of each process's own (read off two
// processes of one job under each launcher: Open MPI's gives each process
// its rank, node rank and application number and each host its daemon's
// address; MPICH's names each process's host); `mark`, set by that launcher
// alone (the process manager's connection for MPICH's, the address of the
// daemon that started the process for Open MPI's); `perJob`, alike in every
// process of one job but each job's own (read off two jobs under Open MPI's
// launcher: it names each job and its own address and session directory).
struct LauncherName {
  LibraryFamily family;
  const char* name;
  bool exported;
  bool perProcess;
  bool mark;
  bool perJob;  // alike in every process of one job, its own in each job
};

const LauncherName LAUNCHER_NAMES[] = {
    {LibraryFamily::MPICH_FAMILY, "MPIR_CVAR_CH3_INTERFACE_HOSTNAME", true, true, false, false},
    {LibraryFamily::MPICH_FAMILY, "PMI_FD", false, false, true, false},
    {LibraryFamily::MPICH_FAMILY, "PMI_PORT", false, false, true, false},
    {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_MCA_ess", true, false, false, false},
    {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_MCA_ess_base_jobid", true, false, false, true},
    {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_MCA_ess_base_vpid", true, true, false, false},
    {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_MCA_initial_wdir", true, false, false, false},
    {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_MCA_mpi_oversubscribe", true, false, false, false},
    {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_MCA_orte_app_num", true, true, false, false},
    {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_MCA_orte_bound_at_launch", true, false, false, false},
    {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_MCA_orte_ess_node_rank", true, true, false, false},
    {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_MCA_orte_ess_num_procs", true, false, false, false},
    {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_MCA_orte_ess_jobid", false, false, false, true},
    {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_MCA_orte_ess_vpid", false, true, false, false},
    {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_MCA_orte_hnp_uri", true, false, true, true},
    {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_MCA_orte_jobfam_session_dir", true, false, false, true},
    {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_MCA_orte_launch", true, false, true, false},
    {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_MCA_orte_local_daemon_uri", true, true, false, false},
    {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_MCA_orte_num_nodes", true, false, false, false},
    {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_MCA_orte_precondition_transports", true, false, false, false},
    {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_MCA_orte_tmpdir_base", true, false, false, false},
    {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_MCA_orte_top_session_dir", true, false, false, false},
    {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_MCA_pmix", true, false, false, false},
    {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_MCA_rmaps_base_oversubscribe", true, false, false, false},
    {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_MCA_shmem_RUNTIME_QUERY_hint", true, false, false, false},
};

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

const LauncherName* launcherName(LibraryFamily family, const char* name, size_t length) {
  for (const LauncherName& known : LAUNCHER_NAMES) {
    if (known.family == family && sameName(name, length, known.name)) return &known;
  }
  return nullptr;
}

}  // namespace

namespace {

// The library names of each family, as an application's DT_NEEDED entries
// hold them: the C library and the Fortran and C++ ones beside it, which
// need it in turn.
struct FamilyName {
  const char* prefix;
  LibraryFamily family;
};
constexpr FamilyName FAMILY_NAMES[] = {
    {"libmpich", LibraryFamily::MPICH_FAMILY},
    {"libmpi.so.12", LibraryFamily::MPICH_FAMILY},
    {"libmpi.so.40", LibraryFamily::OPEN_MPI_FAMILY},
    {"libmpi_mpifh.so", LibraryFamily::OPEN_MPI_FAMILY},
    {"libmpi_usempi", LibraryFamily::OPEN_MPI_FAMILY},
    {"libmpi_cxx.so", LibraryFamily::OPEN_MPI_FAMILY},
    {"libopen-pal.so", LibraryFamily::OPEN_MPI_FAMILY},
    {"libopen-rte.so", LibraryFamily::OPEN_MPI_FAMILY},
};

}  // namespace

LibraryFamily familyOfLibraryName(const char* name) {
  for (const FamilyName& known : FAMILY_NAMES) {
    if (std::strncmp(name, known.prefix, std::strlen(known.prefix)) == 0) return known.family;
  }
  return LibraryFamily::OTHER_FAMILY;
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

const SettingPrefix* settingPrefixes(LibraryFamily family, int* count) {
  const SettingPrefix* first = nullptr;
  *count = 0;
  for (const SettingPrefix& prefix : SETTING_PREFIXES) {
    if (prefix.family != family) continue;
    if (first == nullptr) first = &prefix;
    ++*count;
  }
  return first;
}

const char* otherNameOf(LibraryFamily family, const char* stem, size_t length) {
  for (const OtherName& other : OTHER_NAMES) {
    if (other.family == family && sameName(stem, length, other.stem)) return other.variable;
  }
  return nullptr;
}

bool readsBareNames(LibraryFamily family) { return traitsOf(family).readsBareNames; }

bool readsOnlyPrefixedNames(LibraryFamily family) {
  return traitsOf(family).readsOnlyPrefixedNames;
}

bool isLauncherName(LibraryFamily family, const char* name, size_t length) {
  const LauncherName* known = launcherName(family, name, length);
  return known != nullptr && known->exported;
}

bool isLauncherMark(LibraryFamily family, const char* name, size_t length) {
  const LauncherName* known = launcherName(family, name, length);
  return known != nullptr && known->mark;
}

bool launchedByLauncher(LibraryFamily family, const char* const* environment) {
  for (const char* const* entry = environment; *entry != nullptr; ++entry) {
    const char* equalsSign = std::strchr(*entry, '=');
    if (equalsSign == nullptr) continue;
    if (isLauncherMark(family, *entry, static_cast<size_t>(equalsSign - *entry))) return true;
  }
  return false;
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

namespace {

bool endsWith(const char* text, const char* end) {
  const size_t length = std::strlen(text);
  const size_t endLength = std::strlen(end);
  return length >= endLength && std::strcmp(text + length - endLength, end) == 0;
}

// Open MPI: a transport framework's selection, or the interfaces one of its
// components may use.
bool openMpiBetween(const char* name) {
  static const char* const FRAMEWORKS[] = {"btl", "pml", "mtl"};
  const bool interfaces = endsWith(name, "_if_include") || endsWith(name, "_if_exclude");
  return std::ranges::any_of(FRAMEWORKS, [name, interfaces](const char* framework) {
    const size_t length = std::strlen(framework);
    return std::strncmp(name, framework, length) == 0 &&
           (name[length] == '\0' || (name[length] == '_' && interfaces));
  });
}

// MPICH: the variables of its network modules and shared memory, and those
// that choose between them.
bool mpichBetween(const char* name) {
  static const char* const PREFIXES[] = {
      "MPIR_CVAR_CH4_NETMOD", "MPIR_CVAR_CH4_SHM",     "MPIR_CVAR_CH4_UCX_",
      "MPIR_CVAR_CH4_OFI_",   "MPIR_CVAR_UCX_",        "MPIR_CVAR_OFI_",
      "MPIR_CVAR_CH4_IPC_",   "MPIR_CVAR_CH4_XPMEM_",  "MPIR_CVAR_NEMESIS_",
      "MPIR_CVAR_NOLOCAL",    "MPIR_CVAR_ODD_EVEN_CLIQUES", "MPIR_CVAR_NUM_CLIQUES",
  };
  return std::ranges::any_of(PREFIXES, [name](const char* prefix) {
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
  });
}

}  // namespace

const char* const* launcherCommands(LibraryFamily family) {
  static const char* const MPICH_NAMES[] = {"mpiexec.mpich", "mpiexec.hydra", "mpiexec", nullptr};
  static const char* const OPEN_MPI_NAMES[] = {"mpirun.openmpi", "mpirun", "mpiexec", nullptr};
  return family == LibraryFamily::OPEN_MPI_FAMILY ? OPEN_MPI_NAMES : MPICH_NAMES;
}

bool launcherNeedsLeave(LibraryFamily family) { return family == LibraryFamily::OPEN_MPI_FAMILY; }

bool failsOnlyBetweenProcesses(LibraryFamily family, const char* variable) {
  return family == LibraryFamily::OPEN_MPI_FAMILY ? openMpiBetween(variable)
                                                  : mpichBetween(variable);
}

namespace {

// Whether `name` is the entry of a launcher's name that `flag` marks, or
// the variable's own name (the entry's without the family's prefix).
bool isLauncherValue(const char* name, bool LauncherName::*flag) {
  const size_t length = std::strlen(name);
  const LauncherName* end = LAUNCHER_NAMES + sizeof LAUNCHER_NAMES / sizeof LAUNCHER_NAMES[0];
  return std::any_of(LAUNCHER_NAMES, end, [&](const LauncherName& known) {
    if (!(known.*flag)) return false;
    if (sameName(name, length, known.name)) return true;
    const SettingPrefix* prefix = settingPrefixOf(known.family, known.name, std::strlen(known.name));
    return prefix != nullptr && prefix->variablePrefix[0] == '\0' &&
           sameName(name, length, known.name + std::strlen(prefix->prefix));
  });
}

}  // namespace

bool isPerProcessName(const char* name) { return isLauncherValue(name, &LauncherName::perProcess); }

bool isPerJobName(const char* name) { return isLauncherValue(name, &LauncherName::perJob); }

bool readsParamFiles(LibraryFamily family) { return traitsOf(family).readsParamFiles; }

int sizeSuffixShift(char letter) {
  switch (letter) {
    case 'k':
    case 'K':
      return 10;
    case 'm':
    case 'M':
      return 20;
    case 'g':
    case 'G':
      return 30;
    default:
      return 0;
  }
}

bool refusesUnreadText(LibraryFamily family) { return traitsOf(family).refusesUnreadText; }

bool wrapsLongIntegers(LibraryFamily family) { return traitsOf(family).wrapsLongIntegers; }

bool readsRanges(LibraryFamily family) { return traitsOf(family).readsRanges; }

bool listsWordsInDescriptions(LibraryFamily family) {
  return traitsOf(family).listsWordsInDescriptions;
}

bool selectsComponents(LibraryFamily family) { return traitsOf(family).selectsComponents; }

bool declaresUnbuiltDevices(LibraryFamily family) {
  return traitsOf(family).declaresUnbuiltDevices;
}

bool hasDefaultOnlyVariables(LibraryFamily family) {
  return traitsOf(family).hasDefaultOnlyVariables;
}

bool textReportsDefault(LibraryFamily family) { return traitsOf(family).textReportsDefault; }

bool holdsTextAsSet(LibraryFamily family) { return traitsOf(family).holdsTextAsSet; }

bool namesRefusedVariable(LibraryFamily family) { return traitsOf(family).namesRefusedVariable; }

bool explainsErrorsBeforeInit(LibraryFamily family) {
  return traitsOf(family).explainsErrorsBeforeInit;
}
