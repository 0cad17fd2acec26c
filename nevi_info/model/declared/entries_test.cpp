/*
 * Checks which environment entries findSettings keeps and which variable each reaches, without a
 * running MPI library. The helper declares a given set of variables through a reading, runs the
 * real search over a given environment and turns the result into plain strings, so the tests
 * compare whole lists, order included. The tests cover prefixes, other names and misspellings, the
 * launcher's own settings, and very long entries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nevi_info/model/declared/declared.h"

namespace {

// One setting as owned strings, so that it can be compared after the tables it came from are gone.
// A null prefix, an unreached variable and a missing meant name all show as empty text.
struct Found {
  std::string name, value, prefix, variable, meant;
  bool otherName;
  bool launcher;
  // Equality covers every field, so an expected row also fixes the prefix used and both flags.
  bool operator==(const Found&) const = default;
};

// The settings findSettings finds among `environment` for a library of
// `family` that declares `variables`.
std::vector<Found> settings(LibraryFamily family, const std::vector<const char*>& variables,
                            std::vector<const char*> environment) {
  std::vector<ReadVariable> read;
  for (const char* name : variables) read.push_back({name, "0", ReadKind::OTHER});
  Reading reading;
  reading.variables = read.data();
  reading.count = static_cast<int>(read.size());
  DeclaredNames names;
  EXPECT_TRUE(declareFromReading(&names, reading));
  // The array belongs to the vector `read`, so the reading gives up its pointer before it goes out
  // of scope. The table has its own copies of the names by now.
  reading.variables = nullptr;
  reading.count = 0;
  // entriesOf counts up to a null pointer, so the list needs one at its end; the environment is
  // taken by value to allow adding it.
  environment.push_back(nullptr);
  const Entries entries = entriesOf(environment.data(), family);
  FoundSettings found;
  EXPECT_TRUE(findSettings(names, entries, &found));
  std::vector<Found> result;
  for (int i = 0; i < found.count; ++i) {
    const FoundSetting& s = found.list.get()[i];
    // The results are built in the order findSettings stored them, which is the order of the
    // environment.
    result.push_back({std::string(s.name, s.nameLength), s.value,
                      s.prefix != nullptr ? s.prefix->prefix : "",
                      s.variable >= 0 ? names.list.get()[s.variable].name : "",
                      s.meant != nullptr ? s.meant : "", s.otherName,
                      setByLauncher(entries, s.name, s.nameLength)});
  }
  return result;
}

// Holds the variables that the other names in the test below lead to, such as NOLOCAL for
// NO_LOCAL, since an other name reaches nothing unless its variable is declared.
const std::vector<const char*> MPICH_VARIABLES = {
    "MPIR_CVAR_ASYNC_PROGRESS",     "MPIR_CVAR_NOLOCAL",
    "MPIR_CVAR_CH3_PORT_RANGE",     "MPIR_CVAR_ODD_EVEN_CLIQUES",
    "MPIR_CVAR_NAMESERV_FILE_PUBDIR", "MPIR_CVAR_NEMESIS_TCP_NETWORK_IFACE",
    "MPIR_CVAR_CH3_INTERFACE_HOSTNAME", "MPIR_CVAR_POLLS_BEFORE_YIELD",
    "MPIR_CVAR_DEBUG_CVARS",
};
// Open MPI's variables carry no prefix of their own, so the whole "OMPI_MCA_" falls away when an
// entry is matched.
const std::vector<const char*> OPEN_MPI_VARIABLES = {
    "btl", "btl_tcp_if_include", "btl_vader_flags", "mpi_oversubscribe",
    "rmaps_base_oversubscribe", "orte_hnp_uri",
};

// Each family's settings, and the variable each reaches: under each prefix,
// through MPICH's other names, and a misspelt prefix with what it meant;
// entries that name nothing of the library's are left out, as are names
// under the shared prefix that reach nothing.
TEST(FoundSettings, EachFamilysSettingsAndTheVariablesTheyReach) {
  // One environment serves both families, so each also has to pass over the other's entries. Those
  // near the end are edge cases: prefixes with nothing after them, an entry without a name, one
  // without an equals sign, and an empty value.
  const std::vector<const char*> environment = {
      "PATH=/usr/bin",
      "MPIR_CVAR_ASYNC_PROGRESS=1",
      "MPIR_PARAM_ASYNC_PROGRESS=yes",
      "MPICH_ASYNC_PROGRESS=on",
      "MPIR_CVAR_NO_LOCAL=1",
      "MPICH_PORT_RANGE=1000:2000",
      "MPIR_PARAM_EVEN_ODD_CLIQUES=1",
      "MPIR_CVAR_NAMEPUB_DIR=/tmp",
      "MPICH_NETWORK_IFACE=lo",
      "MPIR_PARAM_NETWORK_IFACE=lo",
      "MPICH_MEM_CATEGORY_INFORMATION=1",
      "MPIR_CVAR_DEBUG_CVARS=1",
      "mpir_cvar_polls_before_yield=777",
      "OMPI_MCA_btl=self,tcp",
      "OMPI_MCA_btl_tcp_if_include=lo=x",
      "OMPI_MCAb_tl_vader_flags=1",
      "MPIR_CVAR_=empty stem",
      "MPICH_=",
      "OMPI_MCA_=",
      "=no name",
      "no equals sign",
      "MPIR_CVAR_X=",
  };
  // Of the 22 entries 13 remain. An exact name such as MPIR_CVAR_ASYNC_PROGRESS has no prefix, and
  // NO_LOCAL carries the flag for an other name. The lower-case entry reaches no variable but
  // keeps POLLS_BEFORE_YIELD as what it meant, and MPIR_CVAR_X is kept for its prefix alone,
  // though its value is empty.
  EXPECT_EQ(
      settings(LibraryFamily::MPICH_FAMILY, MPICH_VARIABLES, environment),
      (std::vector<Found>{
          {"MPIR_CVAR_ASYNC_PROGRESS", "1", "", "MPIR_CVAR_ASYNC_PROGRESS", "", false, false},
          {"MPIR_PARAM_ASYNC_PROGRESS", "yes", "MPIR_PARAM_", "MPIR_CVAR_ASYNC_PROGRESS", "", false,
           false},
          {"MPICH_ASYNC_PROGRESS", "on", "MPICH_", "MPIR_CVAR_ASYNC_PROGRESS", "", false, false},
          {"MPIR_CVAR_NO_LOCAL", "1", "MPIR_CVAR_", "MPIR_CVAR_NOLOCAL", "", true, false},
          {"MPICH_PORT_RANGE", "1000:2000", "MPICH_", "MPIR_CVAR_CH3_PORT_RANGE", "", true, false},
          {"MPIR_PARAM_EVEN_ODD_CLIQUES", "1", "MPIR_PARAM_", "MPIR_CVAR_ODD_EVEN_CLIQUES", "", true,
           false},
          {"MPIR_CVAR_NAMEPUB_DIR", "/tmp", "MPIR_CVAR_", "MPIR_CVAR_NAMESERV_FILE_PUBDIR", "", true,
           false},
          {"MPICH_NETWORK_IFACE", "lo", "MPICH_", "MPIR_CVAR_NEMESIS_TCP_NETWORK_IFACE", "", true,
           false},
          {"MPIR_PARAM_NETWORK_IFACE", "lo", "MPIR_PARAM_", "MPIR_CVAR_NEMESIS_TCP_NETWORK_IFACE", "",
           true, false},
          {"MPICH_MEM_CATEGORY_INFORMATION", "1", "MPICH_", "", "", false, false},
          {"MPIR_CVAR_DEBUG_CVARS", "1", "", "MPIR_CVAR_DEBUG_CVARS", "", false, false},
          {"mpir_cvar_polls_before_yield", "777", "MPIR_CVAR_", "", "POLLS_BEFORE_YIELD", false,
           false},
          {"MPIR_CVAR_X", "", "MPIR_CVAR_", "", "", false, false},
      }));
  // Three entries remain. The value "lo=x" shows that only the first equals sign splits an entry,
  // and the misplaced underscore in "OMPI_MCAb_tl_vader_flags" gives a meant name but no variable.
  EXPECT_EQ(settings(LibraryFamily::OPEN_MPI_FAMILY, OPEN_MPI_VARIABLES, environment),
            (std::vector<Found>{
                {"OMPI_MCA_btl", "self,tcp", "OMPI_MCA_", "btl", "", false, false},
                {"OMPI_MCA_btl_tcp_if_include", "lo=x", "OMPI_MCA_", "btl_tcp_if_include", "",
                 false, false},
                {"OMPI_MCAb_tl_vader_flags", "1", "OMPI_MCA_", "", "btl_vader_flags", false, false},
            }));
}

// The settings a launcher exports are its own only when the entries only it
// sets show that it started the process.
TEST(FoundSettings, LaunchersSettingsAreTheirsOnlyUnderTheLauncher) {
  // The PMI entries are here to show that a launcher started the process; they are no settings and
  // do not appear in the result. The last name lacks its final S, so it reaches no variable.
  const std::vector<const char*> mpichLaunched = {"MPIR_CVAR_CH3_INTERFACE_HOSTNAME=vm",
                                                  "PMI_RANK=0", "PMI_FD=6", "PMI_SIZE=1",
                                                  "MPIR_CVAR_ASYNC_PROGRES=1"};
  // The launcher's setting is still listed, with its flag set: findSettings does not drop a
  // declared variable that the launcher exports, and leaves that to its callers.
  EXPECT_EQ(settings(LibraryFamily::MPICH_FAMILY, MPICH_VARIABLES, mpichLaunched),
            (std::vector<Found>{
                {"MPIR_CVAR_CH3_INTERFACE_HOSTNAME", "vm", "", "MPIR_CVAR_CH3_INTERFACE_HOSTNAME",
                 "", false, true},
                {"MPIR_CVAR_ASYNC_PROGRES", "1", "MPIR_CVAR_", "", "", false, false},
            }));
  // Set by hand, without the launcher, the same name is the user's.
  EXPECT_FALSE(settings(LibraryFamily::MPICH_FAMILY, MPICH_VARIABLES,
                        {"MPIR_CVAR_CH3_INTERFACE_HOSTNAME=vm"})
                   .at(0)
                   .launcher);

  // The PMIX entry does not carry the family's prefix, so five entries give four settings. The
  // fourth has a misspelt variable name that no launcher exports.
  const std::vector<const char*> openMpiLaunched = {
      "OMPI_MCA_orte_hnp_uri=1.0;tcp://192.0.2.2:1", "OMPI_MCA_mpi_oversubscribe=1",
      "OMPI_MCA_rmaps_base_oversubscribe=1", "OMPI_MCA_btl_tcp_if_inclde=lo",
      "PMIX_MCA_mca_base_component_show_load_errors=1"};
  const std::vector<Found> found =
      settings(LibraryFamily::OPEN_MPI_FAMILY, OPEN_MPI_VARIABLES, openMpiLaunched);
  // The checks below index the list, so a wrong size has to end the test here.
  ASSERT_EQ(found.size(), 4u);
  EXPECT_TRUE(found[0].launcher);
  EXPECT_TRUE(found[1].launcher);
  EXPECT_TRUE(found[2].launcher);
  // A launched process can still carry the user's own entries: the flag goes by the name as well
  // as by the launch.
  EXPECT_FALSE(found[3].launcher);
  // The same name without orte_hnp_uri beside it does not count as the launcher's.
  EXPECT_FALSE(settings(LibraryFamily::OPEN_MPI_FAMILY, OPEN_MPI_VARIABLES,
                        {"OMPI_MCA_mpi_oversubscribe=1"})
                   .at(0)
                   .launcher);
}

TEST(FoundSettings, LongAndBinaryEntriesAreKeptWhole) {
  // The name is 5009 bytes long and reaches no variable; its prefix alone keeps it in the list.
  const std::string name = "OMPI_MCA_" + std::string(5000, 'x');
  // The value ends in a control byte and a byte above ASCII, which have to come through unchanged.
  const std::string value = std::string(100000, 'v') + "\x01\xff";
  const std::string entry = name + "=" + value;
  const std::vector<Found> found =
      settings(LibraryFamily::OPEN_MPI_FAMILY, OPEN_MPI_VARIABLES, {entry.c_str()});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, name);
  EXPECT_EQ(found[0].value, value);
  EXPECT_EQ(found[0].prefix, "OMPI_MCA_");
}

}  // namespace
