#include "nevi_info/settings/environment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Found {
  std::string name, value, prefix, variable, otherNameOf;
  bool strict;
  bool readWithoutVariable;
  SettingOrigin origin;
  bool operator==(const Found&) const = default;
};

std::vector<Found> scan(LibraryFamily family, std::vector<const char*> environment) {
  environment.push_back(nullptr);
  EnvironmentScan result;
  EXPECT_TRUE(scanEnvironment(family, environment.data(), &result));
  std::vector<Found> found;
  for (int i = 0; i < result.count; ++i) {
    const EnvironmentSetting& s = result.settings[i];
    found.push_back({s.name, s.value, s.prefix, s.variable,
                     s.otherNameOf != nullptr ? s.otherNameOf : "", s.strict, s.readWithoutVariable,
                     s.origin});
  }
  releaseEnvironmentScan(&result);
  EXPECT_EQ(result.count, 0);
  return found;
}

constexpr SettingOrigin USER = SettingOrigin::USER;
constexpr SettingOrigin LAUNCHER = SettingOrigin::LAUNCHER;

TEST(EnvironmentScan, FindsEachFamilysSettingsAndTheVariablesTheyReach) {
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
  EXPECT_EQ(scan(LibraryFamily::OPEN_MPI_FAMILY, environment),
            (std::vector<Found>{
                {"OMPI_MCA_btl", "self,tcp", "OMPI_MCA_", "btl", "", true, false, USER},
                {"OMPI_MCA_btl_tcp_if_include", "lo=x", "OMPI_MCA_", "btl_tcp_if_include", "", true,
                 false, USER},
            }));
  EXPECT_EQ(scan(LibraryFamily::OTHER_FAMILY, environment), std::vector<Found>{});
}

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

  const std::vector<const char*> openMpiLaunched = {
      "OMPI_MCA_orte_hnp_uri=1.0;tcp://192.0.2.2:1", "OMPI_MCA_mpi_oversubscribe=1",
      "OMPI_MCA_rmaps_base_oversubscribe=1", "OMPI_MCA_btl_tcp_if_inclde=lo",
      "PMIX_MCA_mca_base_component_show_load_errors=1"};
  const std::vector<Found> found = scan(LibraryFamily::OPEN_MPI_FAMILY, openMpiLaunched);
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].origin, LAUNCHER);
  EXPECT_EQ(found[1].origin, LAUNCHER);
  EXPECT_EQ(found[2].origin, LAUNCHER);
  EXPECT_EQ(found[3].origin, USER);
  EXPECT_EQ(scan(LibraryFamily::OPEN_MPI_FAMILY, {"OMPI_MCA_mpi_oversubscribe=1"}).at(0).origin,
            USER);
}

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
  EXPECT_EQ(familyOfVersion("Some MPI 1.0\nbuilt like MPICH"), LibraryFamily::OTHER_FAMILY);
  EXPECT_EQ(familyOfVersion(""), LibraryFamily::OTHER_FAMILY);
}

}  // namespace
