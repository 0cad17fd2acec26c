/*
 * Checks how environment entries are recognised as settings, as a launcher's marks or as misspelt
 * prefixes, using literal entries in place of the real environment, so no MPI library or launcher
 * is needed. Two helpers, `scan` and `misspelt`, call the C-style functions and copy their results
 * into strings and vectors, which lets a test compare a whole result, order included, in one
 * expectation. Several of the other tests run through tables whose rows pair an input with its
 * expected answer.
 */
#include "nevi_info/settings/environment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A copy of one EnvironmentSetting that owns its texts, so it outlives the scan. The expected rows
// fill it by position: five texts, then the two flags, then the origin. A change in the order of
// members has to be made in those rows too.
struct Found {
  std::string name, value, prefix, variable, otherNameOf;
  bool strict;
  bool readWithoutVariable;
  SettingOrigin origin;
  // The defaulted comparison goes member by member and compares the strings by content, which is
  // what EXPECT_EQ on whole vectors relies on.
  bool operator==(const Found&) const = default;
};

// Takes the entries by value because it adds the terminating null itself; callers pass plain lists
// without one.
std::vector<Found> scan(LibraryFamily family, std::vector<const char*> environment) {
  environment.push_back(nullptr);
  EnvironmentScan result;
  // An EXPECT and not an ASSERT, since a failing ASSERT returns without a value and cannot be used
  // in a function that returns one. After a failed scan the count is 0, so the loop below does
  // nothing.
  EXPECT_TRUE(scanEnvironment(family, environment.data(), &result));
  std::vector<Found> found;
  for (int i = 0; i < result.count; ++i) {
    const EnvironmentSetting& s = result.settings[i];
    // A std::string must not be built from a null pointer, so a null `otherNameOf` becomes an
    // empty text in the expected rows.
    found.push_back({s.name, s.value, s.prefix, s.variable,
                     s.otherNameOf != nullptr ? s.otherNameOf : "", s.strict, s.readWithoutVariable,
                     s.origin});
  }
  // Must come after the copying, because the texts belong to the scan. Releasing also resets the
  // struct, so its count can still be read and has to be 0.
  releaseEnvironmentScan(&result);
  EXPECT_EQ(result.count, 0);
  return found;
}

constexpr SettingOrigin USER = SettingOrigin::USER;
constexpr SettingOrigin LAUNCHER = SettingOrigin::LAUNCHER;

// One environment is scanned for each of the three families, so every scan also shows that the
// other families' entries are passed over.
TEST(EnvironmentScan, FindsEachFamilysSettingsAndTheVariablesTheyReach) {
  // The last entries test the edges. "MPIR_CVAR_=empty stem" is dropped because its name is no
  // longer than the prefix, while "MPIR_CVAR_X=" has one byte more and is kept with an empty
  // value.
  const std::vector<const char*> environment = {
      "PATH=/usr/bin",
      "MPIR_CVAR_ASYNC_PROGRESS=1",
      "MPIR_PARAM_ASYNC_PROGRESS=yes",
      "MPICH_ASYNC_PROGRESS=on",
      "MPIR_CVAR_NO_LOCAL=1",
      "MPICH_PORT_RANGE=1000:2000",
      "MPIR_PARAM_EVEN_ODD_CLIQUES=1",
      "MPICH_MEM_CATEGORY_INFORMATION=1",
      "MPIR_CVAR_DEBUG_CVARS=1",
      "MPICH_DEBUG_CVARS=1",
      "OMPI_MCA_btl=self,tcp",
      "OMPI_MCA_btl_tcp_if_include=lo=x",
      "MPIR_CVAR_=empty stem",
      "MPICH_=",
      "OMPI_MCA_=",
      "=no name",
      "no equals sign",
      "MPIR_CVAR_X=",
  };
  // `variable` is only the name with its prefix replaced, so MPICH_PORT_RANGE gives
  // MPIR_CVAR_PORT_RANGE and the declared variable stands in `otherNameOf`.
  // MEM_CATEGORY_INFORMATION is matched by its stem under any of the prefixes, but DEBUG_CVARS by
  // its full name, so MPICH_DEBUG_CVARS does not count as read without a variable.
  EXPECT_EQ(
      scan(LibraryFamily::MPICH_FAMILY, environment),
      (std::vector<Found>{
          {"MPIR_CVAR_ASYNC_PROGRESS", "1", "MPIR_CVAR_", "MPIR_CVAR_ASYNC_PROGRESS", "", true,
           false, USER},
          {"MPIR_PARAM_ASYNC_PROGRESS", "yes", "MPIR_PARAM_", "MPIR_CVAR_ASYNC_PROGRESS", "", true,
           false, USER},
          {"MPICH_ASYNC_PROGRESS", "on", "MPICH_", "MPIR_CVAR_ASYNC_PROGRESS", "", false, false,
           USER},
          {"MPIR_CVAR_NO_LOCAL", "1", "MPIR_CVAR_", "MPIR_CVAR_NO_LOCAL", "MPIR_CVAR_NOLOCAL", true,
           false, USER},
          {"MPICH_PORT_RANGE", "1000:2000", "MPICH_", "MPIR_CVAR_PORT_RANGE",
           "MPIR_CVAR_CH3_PORT_RANGE", false, false, USER},
          {"MPIR_PARAM_EVEN_ODD_CLIQUES", "1", "MPIR_PARAM_", "MPIR_CVAR_EVEN_ODD_CLIQUES",
           "MPIR_CVAR_ODD_EVEN_CLIQUES", true, false, USER},
          {"MPICH_MEM_CATEGORY_INFORMATION", "1", "MPICH_", "MPIR_CVAR_MEM_CATEGORY_INFORMATION",
           "", false, true, USER},
          {"MPIR_CVAR_DEBUG_CVARS", "1", "MPIR_CVAR_", "MPIR_CVAR_DEBUG_CVARS", "", true, true,
           USER},
          {"MPICH_DEBUG_CVARS", "1", "MPICH_", "MPIR_CVAR_DEBUG_CVARS", "", false, false, USER},
          {"MPIR_CVAR_X", "", "MPIR_CVAR_", "MPIR_CVAR_X", "", true, false, USER},
      }));
  // The split is at the first '=', so the value "lo=x" keeps its own. This family's variable
  // prefix is empty, which leaves the bare "btl".
  EXPECT_EQ(scan(LibraryFamily::OPEN_MPI_FAMILY, environment),
            (std::vector<Found>{
                {"OMPI_MCA_btl", "self,tcp", "OMPI_MCA_", "btl", "", true, false, USER},
                {"OMPI_MCA_btl_tcp_if_include", "lo=x", "OMPI_MCA_", "btl_tcp_if_include", "", true,
                 false, USER},
            }));
  // No prefix is listed for this family, so the scan succeeds with nothing found.
  EXPECT_EQ(scan(LibraryFamily::OTHER_FAMILY, environment), std::vector<Found>{});
}

// PMI_FD is the entry that shows MPICH's launcher at work; PMI_RANK and PMI_SIZE would not do so
// alone. The misspelt ASYNC_PROGRES stays the user's even then, because it is not among the names
// that launcher exports.
TEST(EnvironmentScan, LaunchersSettingsAreTheirsOnlyUnderTheLauncher) {
  const std::vector<const char*> mpichLaunched = {"MPIR_CVAR_CH3_INTERFACE_HOSTNAME=vm",
                                                  "PMI_RANK=0", "PMI_FD=6", "PMI_SIZE=1",
                                                  "MPIR_CVAR_ASYNC_PROGRES=1"};
  EXPECT_EQ(scan(LibraryFamily::MPICH_FAMILY, mpichLaunched),
            (std::vector<Found>{
                {"MPIR_CVAR_CH3_INTERFACE_HOSTNAME", "vm", "MPIR_CVAR_",
                 "MPIR_CVAR_CH3_INTERFACE_HOSTNAME", "", true, false, LAUNCHER},
                {"MPIR_CVAR_ASYNC_PROGRES", "1", "MPIR_CVAR_", "MPIR_CVAR_ASYNC_PROGRES", "", true,
                 false, USER},
            }));
  // Set by hand, without the launcher, the same name is the user's.
  EXPECT_EQ(scan(LibraryFamily::MPICH_FAMILY, {"MPIR_CVAR_CH3_INTERFACE_HOSTNAME=vm"}).at(0).origin,
            USER);

  // The first entry plays two parts: it proves that mpirun started the process and is itself one
  // of the exported settings. The PMIX_MCA_ entry carries no prefix of the family, so four of the
  // five are found.
  const std::vector<const char*> openMpiLaunched = {
      "OMPI_MCA_orte_hnp_uri=1.0;tcp://192.0.2.2:1", "OMPI_MCA_mpi_oversubscribe=1",
      "OMPI_MCA_rmaps_base_oversubscribe=1", "OMPI_MCA_btl_tcp_if_inclde=lo",
      "PMIX_MCA_mca_base_component_show_load_errors=1"};
  const std::vector<Found> found = scan(LibraryFamily::OPEN_MPI_FAMILY, openMpiLaunched);
  // Stops the test here on a wrong size, as the lines below index up to 3.
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].origin, LAUNCHER);
  EXPECT_EQ(found[1].origin, LAUNCHER);
  EXPECT_EQ(found[2].origin, LAUNCHER);
  EXPECT_EQ(found[3].origin, USER);
  // The same name without an entry that marks the launcher counts as set by the user.
  EXPECT_EQ(scan(LibraryFamily::OPEN_MPI_FAMILY, {"OMPI_MCA_mpi_oversubscribe=1"}).at(0).origin,
            USER);
}

// Guards the sizing of the shared text buffer. The name has 5009 bytes and the value 100002, so
// the first pass asks for 2 * 5010 + 0 + 100003 = 110023 bytes; the second writes 5010 + 100003 +
// 5001 = 110014, the spare 9 being the prefix that the variable's name loses.
TEST(EnvironmentScan, LongAndBinaryEntriesAreKeptWhole) {
  const std::string name = "OMPI_MCA_" + std::string(5000, 'x');
  const std::string value = std::string(100000, 'v') + "\x01\xff";
  const std::string entry = name + "=" + value;
  const std::vector<Found> found = scan(LibraryFamily::OPEN_MPI_FAMILY, {entry.c_str()});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, name);
  EXPECT_EQ(found[0].value, value);
  EXPECT_EQ(found[0].variable, std::string(5000, 'x'));
}

TEST(EnvironmentScan, TheFamilyComesFromTheVersionsFirstLine) {
  EXPECT_EQ(familyOfVersion("MPICH Version:\t4.0.2\nMPICH Release date: ..."),
            LibraryFamily::MPICH_FAMILY);
  EXPECT_EQ(familyOfVersion("Open MPI v4.1.4, package: Debian OpenMPI"),
            LibraryFamily::OPEN_MPI_FAMILY);
  // The word MPICH stands after the newline, where the search no longer looks.
  EXPECT_EQ(familyOfVersion("Some MPI 1.0\nbuilt like MPICH"), LibraryFamily::OTHER_FAMILY);
  EXPECT_EQ(familyOfVersion(""), LibraryFamily::OTHER_FAMILY);
}

// A run of MPI_Init alone keeps every setting of the user's, Open MPI's
// included, and drops what ties the process to a launcher's job; the
// settings a launcher exports only when the launcher started the process.
TEST(JobEntries, AreTheProcessManagersAndTheRuntimesNotTheUsers) {
  // `launched` is given by each row and not worked out from the entry, so the same entry can
  // appear with both values: "OMPI_MCA_ess" belongs to the job only when a launcher is known to
  // have run. Rows such as "PMIX", "OMPIX=1" and "SLURMX=1" show that the underscore is part of
  // the prefix.
  const struct {
    const char* entry;
    bool launched, job;
  } cases[] = {
      {"PMI_FD=5", false, true},
      {"PMI_RANK=0", false, true},
      {"PMIX_NAMESPACE=x", false, true},
      {"HYDRA_LAUNCHER=ssh", false, true},
      {"HYDI_CONTROL_FD=7", false, true},
      {"MPI_LOCALRANKID=0", false, true},
      {"MPI_LOCALNRANKS=1", false, true},
      {"OMPI_COMM_WORLD_RANK=0", false, true},
      {"OMPI_COMMAND=nevi_info", false, true},
      {"OMPI_MCA_btl=self,tcp", true, false},
      {"OMPI_MCA_ess=^singleton", false, false},
      {"OMPI_MCA_ess=^singleton", true, true},
      {"OMPI_MCA_orte_hnp_uri=1.2", true, true},
      {"MPIR_CVAR_CH3_INTERFACE_HOSTNAME=vm", true, true},
      {"MPIR_CVAR_CH3_INTERFACE_HOSTNAME=vm", false, false},
      {"MPIR_CVAR_ASYNC_PROGRESS=1", true, false},
      {"PMIX", false, false},
      {"PATH=/usr/bin", true, false},
      {"OMPIX=1", false, false},
      // Open MPI's MPI_Init run alone refuses to start while Slurm's step
      // entries say srun started it.
      {"SLURM_JOB_ID=7", false, true},
      {"SLURM_STEP_NUM_TASKS=4", false, true},
      {"SLURMD_NODENAME=vm", false, true},
      {"SLURMX=1", false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(isJobEntry(c.entry, c.launched), c.job) << c.entry;
}

// The size comes from the launcher that started the process: the
// libraries' own launchers before Slurm's step, whose entries a process
// started inside an allocation inherits; an allocation's task count and a
// rank alone say nothing of the job the process is in.
TEST(AnnouncedJobSize, IsTheStartingLaunchersWord) {
  // The search goes name by name and runs through the whole environment for each, so the order of
  // the entries within a row does not decide which launcher wins. With PMI_SIZE=5 and
  // OMPI_COMM_WORLD_SIZE=2 the answer is 2, because the latter name is tried first.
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
  // Copies each row, since the table is const and the terminating null still has to be added.
  for (auto c : cases) {
    c.environment.push_back(nullptr);
    AnnouncedSize announced{nullptr, 0};
    const bool found = announcedJobSize(c.environment.data(), &announced);
    ASSERT_EQ(found, !c.name.empty()) << c.environment[0];
    // Nothing is written to `announced` when no size is found, so there is nothing more to
    // compare.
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
  // A family missing from the table gets a result with null names, so callers have to check before
  // printing them.
  const FamilyLauncher other = familyLauncher(LibraryFamily::OTHER_FAMILY);
  EXPECT_EQ(other.library, nullptr);
  EXPECT_EQ(other.launcher, nullptr);
  EXPECT_EQ(other.srunPlugin, nullptr);
}

}  // namespace

namespace {

// Each reading as "PREFIX+REST".
std::vector<std::string> misspelt(LibraryFamily family, const std::string& name) {
  // The function takes a reference to an array of exactly this size, so a buffer of another length
  // does not compile.
  MisspeltPrefix found[MAX_MISSPELT_PREFIXES];
  const int count = misspeltPrefixes(family, name.c_str(), name.size(), found);
  std::vector<std::string> readings;
  for (int i = 0; i < count; ++i) {
    // The parentheses make a std::string of "+" and the rest first; without them two plain
    // character pointers would be added, which does not compile.
    readings.push_back(found[i].prefix + ("+" + name.substr(found[i].restStart)));
  }
  return readings;
}

// A prefix one slip away from the family's own is read as meant, and its
// rest handed on to be looked up; names spelt right, and other software's,
// give no reading whose rest could be a variable of the library.
TEST(MisspeltPrefixes, FindTheMeantPrefixOneSlipAway) {
  using V = std::vector<std::string>;
  // "OMPI_MC_Acoll_sm_minor_version" has two readings. Its first 8 bytes are the prefix with the A
  // missing, leaving "Acoll..."; its first 9 are the prefix with two letters swapped, leaving
  // "coll...". The shorter start is tried first, which fixes the order expected here. MPICH_CC
  // gives none because the loose prefix is not considered.
  const struct {
    LibraryFamily family;
    const char* name;
    V readings;
  } cases[] = {
      {LibraryFamily::OPEN_MPI_FAMILY, "OMIP_MCA_schizo_flux_minor_version",
       V{"OMPI_MCA_+schizo_flux_minor_version"}},
      {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_MC_Acoll_sm_minor_version",
       V{"OMPI_MCA_+Acoll_sm_minor_version", "OMPI_MCA_+coll_sm_minor_version"}},
      {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_CMA_coll_adapt_major_version",
       V{"OMPI_MCA_+coll_adapt_major_version"}},
      {LibraryFamily::OPEN_MPI_FAMILY, "OMP_IMCA_pml", V{"OMPI_MCA_+pml"}},
      {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_MC_pml", V{"OMPI_MCA_+pml"}},
      {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_MCA_pml", V{}},
      {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_MCA_", V{}},
      {LibraryFamily::OPEN_MPI_FAMILY, "OMPI_CC", V{}},
      {LibraryFamily::OPEN_MPI_FAMILY, "OMP_NUM_THREADS", V{}},
      {LibraryFamily::MPICH_FAMILY, "MPIR_CVRA_ASYNC_PROGRESS", V{"MPIR_CVAR_+ASYNC_PROGRESS"}},
      {LibraryFamily::MPICH_FAMILY, "MPIR_PARM_POLLS", V{"MPIR_PARAM_+POLLS"}},
      {LibraryFamily::MPICH_FAMILY, "MPIR_CVAR_POLLS", V{}},
      {LibraryFamily::MPICH_FAMILY, "MPICH_CC", V{}},
      {LibraryFamily::MPICH_FAMILY, "MPIR_HOME", V{}},
      {LibraryFamily::OTHER_FAMILY, "OMIP_MCA_pml", V{}},
  };
  for (const auto& c : cases) EXPECT_EQ(misspelt(c.family, c.name), c.readings) << c.name;
}

// Open MPI is the one family refused; an unknown library is given the benefit of the doubt.
TEST(BareNames, AreNoSettingsOfOpenMpi) {
  EXPECT_FALSE(readsBareNames(LibraryFamily::OPEN_MPI_FAMILY));
  EXPECT_TRUE(readsBareNames(LibraryFamily::MPICH_FAMILY));
  EXPECT_TRUE(readsBareNames(LibraryFamily::OTHER_FAMILY));
}

}  // namespace
