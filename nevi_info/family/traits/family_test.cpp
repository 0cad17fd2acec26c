#include "nevi_info/family/traits/family.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr LibraryFamily MPICH = LibraryFamily::MPICH_FAMILY;
constexpr LibraryFamily OPEN_MPI = LibraryFamily::OPEN_MPI_FAMILY;
constexpr LibraryFamily OTHER = LibraryFamily::OTHER_FAMILY;

TEST(Family, ComesFromTheVersionsFirstLine) {
  EXPECT_EQ(familyOfVersion("MPICH Version:\t4.0.2\nMPICH Release date: ..."), MPICH);
  EXPECT_EQ(familyOfVersion("Open MPI v4.1.4, package: Debian OpenMPI"), OPEN_MPI);
  EXPECT_EQ(familyOfVersion("Some MPI 1.0\nbuilt like MPICH"), OTHER);
  EXPECT_EQ(familyOfVersion(""), OTHER);
}

TEST(Family, ComesFromTheLibrarysFileName) {
  EXPECT_EQ(familyOfLibraryName("libmpich.so.12"), MPICH);
  EXPECT_EQ(familyOfLibraryName("libmpi.so.12"), MPICH);
  EXPECT_EQ(familyOfLibraryName("libmpi.so.40"), OPEN_MPI);
  EXPECT_EQ(familyOfLibraryName("libmpi_mpifh.so.40"), OPEN_MPI);
  EXPECT_EQ(familyOfLibraryName("libopen-pal.so.40"), OPEN_MPI);
  EXPECT_EQ(familyOfLibraryName("libc.so.6"), OTHER);
  EXPECT_EQ(familyOfLibraryName(""), OTHER);
}

// The prefix a name carries, the variable's prefix it stands for, and
// whether the library alone uses it; a name must go on past its prefix.
TEST(Family, PrefixesNameEachFamilysSettings) {
  const struct {
    LibraryFamily family;
    const char* name;
    const char* prefix;  // null: none
    const char* variablePrefix;
    bool strict;
  } cases[] = {
      {MPICH, "MPIR_CVAR_ASYNC_PROGRESS", "MPIR_CVAR_", "MPIR_CVAR_", true},
      {MPICH, "MPIR_PARAM_ASYNC_PROGRESS", "MPIR_PARAM_", "MPIR_CVAR_", true},
      {MPICH, "MPICH_ASYNC_PROGRESS", "MPICH_", "MPIR_CVAR_", false},
      {MPICH, "MPIR_CVAR_", nullptr, nullptr, false},
      {MPICH, "MPICH_", nullptr, nullptr, false},
      {MPICH, "OMPI_MCA_btl", nullptr, nullptr, false},
      {MPICH, "PATH", nullptr, nullptr, false},
      {OPEN_MPI, "OMPI_MCA_btl", "OMPI_MCA_", "", true},
      {OPEN_MPI, "OMPI_MCA_", nullptr, nullptr, false},
      {OPEN_MPI, "MPIR_CVAR_ASYNC_PROGRESS", nullptr, nullptr, false},
      {OPEN_MPI, "PMIX_MCA_mca_base_component_show_load_errors", nullptr, nullptr, false},
      {OTHER, "OMPI_MCA_btl", nullptr, nullptr, false},
      {OTHER, "MPIR_CVAR_ASYNC_PROGRESS", nullptr, nullptr, false},
  };
  for (const auto& c : cases) {
    const SettingPrefix* prefix = settingPrefixOf(c.family, c.name, std::strlen(c.name));
    if (c.prefix == nullptr) {
      EXPECT_EQ(prefix, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(prefix, nullptr) << c.name;
    EXPECT_STREQ(prefix->prefix, c.prefix);
    EXPECT_STREQ(prefix->variablePrefix, c.variablePrefix);
    EXPECT_EQ(prefix->strict, c.strict) << c.name;
  }
  int count = -1;
  settingPrefixes(MPICH, &count);
  EXPECT_EQ(count, 3);
  settingPrefixes(OPEN_MPI, &count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(settingPrefixes(OTHER, &count), nullptr);
  EXPECT_EQ(count, 0);
}

// MPICH 4.0.2's seven `alt-env` names, read under each of its prefixes for a
// variable declared under another name.
TEST(Family, OtherNamesReachTheVariableTheyName) {
  const struct {
    const char* stem;
    const char* variable;
  } names[] = {
      {"NO_LOCAL", "MPIR_CVAR_NOLOCAL"},
      {"PORT_RANGE", "MPIR_CVAR_CH3_PORT_RANGE"},
      {"PORTRANGE", "MPIR_CVAR_CH3_PORT_RANGE"},
      {"EVEN_ODD_CLIQUES", "MPIR_CVAR_ODD_EVEN_CLIQUES"},
      {"INTERFACE_HOSTNAME", "MPIR_CVAR_CH3_INTERFACE_HOSTNAME"},
      {"NETWORK_IFACE", "MPIR_CVAR_NEMESIS_TCP_NETWORK_IFACE"},
      {"NAMEPUB_DIR", "MPIR_CVAR_NAMESERV_FILE_PUBDIR"},
  };
  for (const auto& n : names) {
    const char* found = otherNameOf(MPICH, n.stem, std::strlen(n.stem));
    ASSERT_NE(found, nullptr) << n.stem;
    EXPECT_STREQ(found, n.variable);
    EXPECT_EQ(otherNameOf(OPEN_MPI, n.stem, std::strlen(n.stem)), nullptr) << n.stem;
  }
  // A name's own stem, a longer one, and a prefix of one are none.
  for (const char* stem : {"NOLOCAL", "NO_LOCALS", "NO_LOCA", "ASYNC_PROGRESS", ""}) {
    EXPECT_EQ(otherNameOf(MPICH, stem, std::strlen(stem)), nullptr) << stem;
  }
  // Only the stem's bytes count: "NO_LOCAL" of "NO_LOCALX".
  EXPECT_STREQ(otherNameOf(MPICH, "NO_LOCALX", 8), "MPIR_CVAR_NOLOCAL");
}

TEST(Family, BareNamesAreNoSettingsOfOpenMpi) {
  EXPECT_FALSE(readsBareNames(OPEN_MPI));
  EXPECT_TRUE(readsBareNames(MPICH));
  EXPECT_TRUE(readsBareNames(OTHER));
  EXPECT_TRUE(readsOnlyPrefixedNames(MPICH));
  EXPECT_TRUE(readsOnlyPrefixedNames(OPEN_MPI));
  EXPECT_FALSE(readsOnlyPrefixedNames(OTHER));
}

bool launcherName(LibraryFamily family, const char* name) {
  return isLauncherName(family, name, std::strlen(name));
}

// What each launcher exports to every process it starts, and the marks that
// show it started this one; the launcher's settings are its only when it
// did.
TEST(Family, LaunchersExportTheirOwnNames) {
  EXPECT_TRUE(launcherName(MPICH, "MPIR_CVAR_CH3_INTERFACE_HOSTNAME"));
  EXPECT_FALSE(launcherName(OPEN_MPI, "MPIR_CVAR_CH3_INTERFACE_HOSTNAME"));
  for (const char* name : {"OMPI_MCA_orte_hnp_uri", "OMPI_MCA_mpi_oversubscribe",
                           "OMPI_MCA_rmaps_base_oversubscribe", "OMPI_MCA_ess",
                           "OMPI_MCA_shmem_RUNTIME_QUERY_hint"}) {
    EXPECT_TRUE(launcherName(OPEN_MPI, name)) << name;
    EXPECT_FALSE(launcherName(MPICH, name)) << name;
  }
  for (const char* name : {"OMPI_MCA_btl_tcp_if_inclde", "OMPI_MCA_orte_ess_vpid", "PMI_FD",
                           "MPIR_CVAR_ASYNC_PROGRES"}) {
    EXPECT_FALSE(launcherName(OPEN_MPI, name)) << name;
    EXPECT_FALSE(launcherName(MPICH, name)) << name;
  }
  EXPECT_TRUE(isLauncherMark(MPICH, "PMI_FD", 6));
  EXPECT_TRUE(isLauncherMark(MPICH, "PMI_PORT", 8));
  EXPECT_FALSE(isLauncherMark(MPICH, "PMI_RANK", 8));
  EXPECT_TRUE(isLauncherMark(OPEN_MPI, "OMPI_MCA_orte_hnp_uri", 21));
  EXPECT_FALSE(isLauncherMark(OPEN_MPI, "PMI_FD", 6));

  std::vector<const char*> mpich = {"MPIR_CVAR_CH3_INTERFACE_HOSTNAME=vm", "PMI_RANK=0", "PMI_FD=6",
                                    "PMI_SIZE=1", nullptr};
  EXPECT_TRUE(launchedByLauncher(MPICH, mpich.data()));
  EXPECT_FALSE(launchedByLauncher(OPEN_MPI, mpich.data()));
  std::vector<const char*> alone = {"MPIR_CVAR_CH3_INTERFACE_HOSTNAME=vm", "PMI_FD", nullptr};
  EXPECT_FALSE(launchedByLauncher(MPICH, alone.data()));
  std::vector<const char*> openMpi = {"OMPI_MCA_orte_hnp_uri=1.0;tcp://192.0.2.2:1",
                                      "OMPI_MCA_mpi_oversubscribe=1", nullptr};
  EXPECT_TRUE(launchedByLauncher(OPEN_MPI, openMpi.data()));
  std::vector<const char*> byHand = {"OMPI_MCA_mpi_oversubscribe=1", nullptr};
  EXPECT_FALSE(launchedByLauncher(OPEN_MPI, byHand.data()));
}

// A process's own rank, node rank, application number, daemon and host
// differ in every job by design, under the variable's name or the entry's.
TEST(Family, PerProcessNamesAreTheLaunchersOwnValues) {
  for (const char* name : {"ess_base_vpid", "orte_ess_vpid", "orte_ess_node_rank", "orte_app_num",
                           "orte_local_daemon_uri", "MPIR_CVAR_CH3_INTERFACE_HOSTNAME",
                           "OMPI_MCA_orte_app_num", "OMPI_MCA_ess_base_vpid"}) {
    EXPECT_TRUE(isPerProcessName(name)) << name;
  }
  for (const char* name : {"ess_base_jobid", "orte_hnp_uri", "btl", "MPIR_CVAR_ASYNC_PROGRESS",
                           "CH3_INTERFACE_HOSTNAME", "OMPI_MCA_ess_base_jobid", ""}) {
    EXPECT_FALSE(isPerProcessName(name)) << name;
  }
}

// A job's name, its launcher's address and session directory are alike in
// every process of one job and differ between jobs.
TEST(Family, PerJobNamesAreTheLaunchersJobValues) {
  for (const char* name : {"ess_base_jobid", "orte_ess_jobid", "orte_hnp_uri",
                           "orte_jobfam_session_dir", "OMPI_MCA_orte_hnp_uri"}) {
    EXPECT_TRUE(isPerJobName(name)) << name;
  }
  for (const char* name : {"ess_base_vpid", "orte_app_num", "btl", "MPIR_CVAR_CH3_INTERFACE_HOSTNAME",
                           ""}) {
    EXPECT_FALSE(isPerJobName(name)) << name;
  }
}

TEST(Family, SizeLettersArePowersOf1024InEitherCase) {
  EXPECT_EQ(sizeSuffixShift('k'), 10);
  EXPECT_EQ(sizeSuffixShift('K'), 10);
  EXPECT_EQ(sizeSuffixShift('m'), 20);
  EXPECT_EQ(sizeSuffixShift('M'), 20);
  EXPECT_EQ(sizeSuffixShift('g'), 30);
  EXPECT_EQ(sizeSuffixShift('G'), 30);
  for (char c : {'t', 'b', 'x', '0', ' ', '\0'}) EXPECT_EQ(sizeSuffixShift(c), 0) << c;
}

// The traits the rest of the program asks, as measured on MPICH 4.0.2 and
// Open MPI 4.1.4; a library of no known family is assumed nothing of.
TEST(Family, TraitsAreEachFamilysOwn) {
  const struct {
    bool (*trait)(LibraryFamily);
    const char* what;
    bool mpich, openMpi, other;
  } traits[] = {
      {readsParamFiles, "reads parameter files", false, true, false},
      {refusesUnreadText, "refuses what it cannot read", true, false, false},
      {wrapsLongIntegers, "wraps integers past int", true, false, false},
      {readsRanges, "reads ranges", true, false, false},
      {listsWordsInDescriptions, "lists words in descriptions", true, false, false},
      {selectsComponents, "selects components", false, true, false},
      {declaresUnbuiltDevices, "declares unbuilt devices", true, false, false},
      {hasDefaultOnlyVariables, "has default-only variables", false, true, false},
      {textReportsDefault, "reports a text's default", true, false, false},
      {holdsTextAsSet, "holds a text as set", false, true, false},
      {namesRefusedVariable, "names the refused variable", true, false, false},
      {explainsErrorsBeforeInit, "explains errors before MPI_Init", true, false, true},
  };
  for (const auto& t : traits) {
    EXPECT_EQ(t.trait(MPICH), t.mpich) << t.what;
    EXPECT_EQ(t.trait(OPEN_MPI), t.openMpi) << t.what;
    EXPECT_EQ(t.trait(OTHER), t.other) << t.what;
  }
}

TEST(Family, OpenMpisParameterFilesLieInItsConfigurationDirectory) {
  EXPECT_STREQ(OPEN_MPI_USER_PARAM_FILE, ".openmpi/mca-params.conf");
  EXPECT_STREQ(OPEN_MPI_SYSTEM_PARAM_FILE, "openmpi-mca-params.conf");
  EXPECT_STREQ(OPEN_MPI_OVERRIDE_PARAM_FILE, "openmpi-mca-params-override.conf");
  EXPECT_STREQ(OPEN_MPI_CONFIG_DIRECTORY, "/etc/openmpi");
}

// The size comes from the launcher that started the process: the
// libraries' own launchers before Slurm's step, whose entries a process
// started inside an allocation inherits; an allocation's task count and a
// rank alone say nothing of the job the process is in.
TEST(AnnouncedJobSize, IsTheStartingLaunchersWord) {
  const struct {
    std::vector<const char*> environment;
    std::string name;  // empty: none announced
    long long size;
  } cases[] = {
      {{"PMI_SIZE=3", "PMI_RANK=2"}, "PMI_SIZE", 3},
      {{"OMPI_COMM_WORLD_SIZE=16", "PMIX_RANK=0"}, "OMPI_COMM_WORLD_SIZE", 16},
      {{"SLURM_NTASKS=4", "SLURM_STEP_NUM_TASKS=4", "SLURM_PROCID=1"}, "SLURM_STEP_NUM_TASKS", 4},
      // MPICH's mpiexec inside an allocation: a proxy's step of one task.
      {{"SLURM_STEP_NUM_TASKS=1", "PMI_SIZE=2"}, "PMI_SIZE", 2},
      // Open MPI's mpirun whose daemon srun started.
      {{"SLURM_STEP_NUM_TASKS=1", "PMI_SIZE=5", "OMPI_COMM_WORLD_SIZE=2"},
       "OMPI_COMM_WORLD_SIZE",
       2},
      // A batch script, an allocation's shell, a PMIx server's rank.
      {{"SLURM_NTASKS=4", "SLURM_PROCID=0"}, "", 0},
      {{"PMIX_RANK=3", "PMIX_NAMESPACE=slurm.pmix.2.0"}, "", 0},
      {{}, "", 0},
      // What no launcher writes is passed over for the next name.
      {{"PMI_SIZE=three", "SLURM_STEP_NUM_TASKS=3"}, "SLURM_STEP_NUM_TASKS", 3},
      {{"PMI_SIZE=0"}, "", 0},
      {{"PMI_SIZE=", "PMI_SIZE=-2", "PMI_SIZE=4x"}, "", 0},
      {{"PMI_SIZES=3", "XPMI_SIZE=3", "PMI_SIZE"}, "", 0},
  };
  for (auto c : cases) {
    c.environment.push_back(nullptr);
    AnnouncedSize announced{nullptr, 0};
    const bool found = announcedJobSize(c.environment.data(), &announced);
    ASSERT_EQ(found, !c.name.empty()) << c.environment[0];
    if (!found) continue;
    EXPECT_EQ(announced.name, c.name);
    EXPECT_EQ(announced.size, c.size) << c.name;
  }
}

TEST(FamilyLauncher, NamesEachFamilysLauncherAndSrunPlugin) {
  const FamilyLauncher mpich = familyLauncher(LibraryFamily::MPICH_FAMILY);
  EXPECT_STREQ(mpich.library, "MPICH");
  EXPECT_STREQ(mpich.launcher, "mpiexec");
  EXPECT_STREQ(mpich.srunPlugin, "pmi2");
  const FamilyLauncher openMpi = familyLauncher(LibraryFamily::OPEN_MPI_FAMILY);
  EXPECT_STREQ(openMpi.library, "Open MPI");
  EXPECT_STREQ(openMpi.launcher, "mpirun");
  EXPECT_STREQ(openMpi.srunPlugin, "pmix");
  const FamilyLauncher other = familyLauncher(LibraryFamily::OTHER_FAMILY);
  EXPECT_EQ(other.library, nullptr);
  EXPECT_EQ(other.launcher, nullptr);
  EXPECT_EQ(other.srunPlugin, nullptr);
}

// A transport's settings can start one process and fail every job that
// sends a message; the launcher that tries two processes is the family's.
TEST(Family, TransportsFailOnlyBetweenProcesses) {
  for (const char* name : {"btl", "pml", "mtl", "btl_tcp_if_include", "btl_tcp_if_exclude",
                           "mtl_ofi_if_include"}) {
    EXPECT_TRUE(failsOnlyBetweenProcesses(OPEN_MPI, name)) << name;
  }
  for (const char* name : {"btl_tcp_eager_limit", "pmlx", "coll", "osc", "mpi_leave_pinned"}) {
    EXPECT_FALSE(failsOnlyBetweenProcesses(OPEN_MPI, name)) << name;
  }
  for (const char* name : {"MPIR_CVAR_CH4_NETMOD", "MPIR_CVAR_CH4_SHM", "MPIR_CVAR_UCX_X",
                           "MPIR_CVAR_NOLOCAL", "MPIR_CVAR_NEMESIS_TCP_NETWORK_IFACE"}) {
    EXPECT_TRUE(failsOnlyBetweenProcesses(MPICH, name)) << name;
    EXPECT_TRUE(failsOnlyBetweenProcesses(OTHER, name)) << name;
  }
  EXPECT_FALSE(failsOnlyBetweenProcesses(MPICH, "MPIR_CVAR_ASYNC_PROGRESS"));
  EXPECT_STREQ(launcherCommands(MPICH)[0], "mpiexec.mpich");
  EXPECT_STREQ(launcherCommands(OPEN_MPI)[0], "mpirun.openmpi");
  EXPECT_EQ(launcherCommands(OPEN_MPI)[3], nullptr);
  EXPECT_TRUE(launcherNeedsLeave(OPEN_MPI));
  EXPECT_FALSE(launcherNeedsLeave(MPICH));
}

}  // namespace
