#include "nevi_info/family/settings/environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A run of MPI_Init alone keeps every setting of the user's, Open MPI's
// included, and drops what ties the process to a launcher's job; the
// settings a launcher exports only when the launcher started the process.
TEST(JobEntries, AreTheProcessManagersAndTheRuntimesNotTheUsers) {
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

}  // namespace

namespace {

constexpr LibraryFamily MPICH = LibraryFamily::MPICH_FAMILY;
constexpr LibraryFamily OPEN_MPI = LibraryFamily::OPEN_MPI_FAMILY;

// Variables the two libraries declare, as the check's lookups know them.
const std::vector<std::string> DECLARED = {
    "schizo_flux_minor_version", "coll_sm_minor_version",     "coll_adapt_major_version",
    "pml",                       "btl",                       "btl_vader_flags",
    "MPIR_CVAR_ASYNC_PROGRESS",  "MPIR_CVAR_POLLS",           "MPIR_CVAR_POLLS_BEFORE_YIELD",
    "MPIR_CVAR_NAMESERV_FILE_PUBDIR", "MPIR_CVAR_NEMESIS_TCP_NETWORK_IFACE",
    "MPIR_CVAR_CH3_PORT_RANGE",
};

bool declared(const void* context, const char* variable) {
  const auto* names = static_cast<const std::vector<std::string>*>(context);
  return std::find(names->begin(), names->end(), variable) != names->end();
}

// What the name meant, as "PREFIX+REST", or "" when it meant nothing.
std::string meant(LibraryFamily family, const std::string& name) {
  MeantName found{};
  if (!findMeantName(family, name.c_str(), name.size(), declared, &DECLARED, &found)) return "";
  return found.prefix->prefix + ("+" + std::string(found.rest));
}

// A prefix one slip away from the family's own, of any shape, or in the
// wrong case, before a declared name or one of MPICH's other names, is read
// as meant; names spelt right, and other software's, mean nothing.
TEST(MeantNames, FindThePrefixOneSlipAway) {
  const struct {
    LibraryFamily family;
    const char* name;
    const char* meant;
  } cases[] = {
      // Two neighbours swapped, a letter missing, added or wrong.
      {OPEN_MPI, "OMIP_MCA_schizo_flux_minor_version", "OMPI_MCA_+schizo_flux_minor_version"},
      {OPEN_MPI, "OMPI_MC_Acoll_sm_minor_version", "OMPI_MCA_+coll_sm_minor_version"},
      {OPEN_MPI, "OMPI_CMA_coll_adapt_major_version", "OMPI_MCA_+coll_adapt_major_version"},
      {OPEN_MPI, "OMP_IMCA_pml", "OMPI_MCA_+pml"},
      {OPEN_MPI, "OMPI_MC_pml", "OMPI_MCA_+pml"},
      {OPEN_MPI, "OMPI_MCX_pml", "OMPI_MCA_+pml"},
      // An underscore moved into the rest, a letter doubled or moved.
      {OPEN_MPI, "OMPI_MCAb_tl_vader_flags", "OMPI_MCA_+btl_vader_flags"},
      {OPEN_MPI, "OMPI_MCA_b_tl_vader_flags", ""},
      {OPEN_MPI, "OMPI_MMCA_pml", "OMPI_MCA_+pml"},
      {OPEN_MPI, "OOMPI_MCA_btl", "OMPI_MCA_+btl"},
      {OPEN_MPI, "MPI_OMCA_btl", "OMPI_MCA_+btl"},
      {OPEN_MPI, "OMPIMCA__btl", "OMPI_MCA_+btl"},
      // The wrong case.
      {OPEN_MPI, "ompi_mca_btl_vader_flags", "OMPI_MCA_+btl_vader_flags"},
      {OPEN_MPI, "Ompi_Mca_pml", "OMPI_MCA_+pml"},
      {MPICH, "mpir_cvar_polls_before_yield", "MPIR_CVAR_+POLLS_BEFORE_YIELD"},
      {MPICH, "Mpir_Cvar_ASYNC_PROGRESS", "MPIR_CVAR_+ASYNC_PROGRESS"},
      {MPICH, "mpir_param_polls", "MPIR_PARAM_+POLLS"},
      // MPICH's prefixes.
      {MPICH, "MPIR_CVRA_ASYNC_PROGRESS", "MPIR_CVAR_+ASYNC_PROGRESS"},
      {MPICH, "MPIR_PARM_POLLS", "MPIR_PARAM_+POLLS"},
      {MPICH, "MPIRCVAR_POLLS_BEFORE_YIELD", "MPIR_CVAR_+POLLS_BEFORE_YIELD"},
      {MPICH, "MPIR_CVARR_POLLS", "MPIR_CVAR_+POLLS"},
      {MPICH, "MPIR_CVAR_POLLS", ""},
      // Before one of MPICH's other names.
      {MPICH, "MPIR_CVRA_NAMEPUB_DIR", "MPIR_CVAR_+NAMEPUB_DIR"},
      {MPICH, "mpir_cvar_network_iface", "MPIR_CVAR_+NETWORK_IFACE"},
      {MPICH, "MPIR_PARMA_PORT_RANGE", "MPIR_PARAM_+PORT_RANGE"},
      // Spelt right, or another family's, or other software's.
      {OPEN_MPI, "OMPI_MCA_pml", ""},
      {OPEN_MPI, "OMPI_MCA_", ""},
      {OPEN_MPI, "OMPI_CC", ""},
      {OPEN_MPI, "OMP_NUM_THREADS", ""},
      {OPEN_MPI, "MPIR_CVRA_ASYNC_PROGRESS", ""},
      {MPICH, "OMIP_MCA_pml", ""},
      {MPICH, "MPICH_CC", ""},
      {MPICH, "MPIR_HOME", ""},
      {LibraryFamily::OTHER_FAMILY, "OMIP_MCA_pml", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(meant(c.family, c.name), c.meant) << c.name;
}

// The names of a real environment (a login shell, a compiler's and a
// scheduler's, OpenMP's, other MPI stacks') mean no setting of either
// family, however many variables it declares.
TEST(MeantNames, OrdinaryEnvironmentNamesMeanNothing) {
  std::vector<std::string> many = DECLARED;
  for (const char* name :
       {"PATH", "HOME", "USER", "SHELL", "TERM", "LANG", "PWD", "OLDPWD", "HOSTNAME", "LOGNAME",
        "MAIL", "EDITOR", "DISPLAY", "TMPDIR", "LD_LIBRARY_PATH", "LD_PRELOAD", "CC", "CXX", "FC",
        "CFLAGS", "OMP_NUM_THREADS", "OMP_PROC_BIND", "OMP_PLACES", "MKL_NUM_THREADS",
        "OPENBLAS_NUM_THREADS", "SLURM_JOB_ID", "SLURM_PROCID", "SLURM_NTASKS", "PMI_RANK",
        "PMIX_NAMESPACE", "HYDRA_LAUNCHER", "I_MPI_PIN", "MPI_HOME", "MPICH_CC", "MPICH_CXX",
        "OMPI_CC", "OMPI_CXX", "OMPI_FC", "OMPI_ALLOW_RUN_AS_ROOT",
        "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "OMPI_COMM_WORLD_RANK", "OPAL_PREFIX", "UCX_TLS",
        "UCX_NET_DEVICES", "FI_PROVIDER", "CUDA_VISIBLE_DEVICES", "MODULEPATH", "LMOD_CMD",
        "SSH_AUTH_SOCK", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "MANPATH", "PKG_CONFIG_PATH",
        "PYTHONPATH", "VIRTUAL_ENV", "CONDA_PREFIX", "SPACK_ROOT", "MPI_LOCALRANKID", "OMPIX",
        "MPIR_HOME", "MPIR_CVAR", "MPIR_CVA", "OMPI_MCA", "OMPI_MC"}) {
    // Every name is also a variable's rest here: still no false alarm.
    many.emplace_back(name);
    many.push_back(std::string("MPIR_CVAR_") + name);
  }
  for (const auto& name : many) {
    if (name.rfind("MPIR_CVAR_", 0) == 0 || std::islower(static_cast<unsigned char>(name[0]))) {
      continue;
    }
    for (LibraryFamily family : {MPICH, OPEN_MPI}) {
      MeantName found{};
      EXPECT_FALSE(findMeantName(family, name.c_str(), name.size(), declared, &many, &found))
          << name << " read as " << (found.prefix != nullptr ? found.prefix->prefix : "") << "+"
          << found.rest;
    }
  }
}

TEST(MeantNames, LongNamesAreNoneAndStayInside) {
  const std::string name = "OMIP_MCA_" + std::string(5000, 'x');
  MeantName found{};
  EXPECT_FALSE(findMeantName(OPEN_MPI, name.c_str(), name.size(), declared, &DECLARED, &found));
  const std::string edge = "OMIP_MCA_" + std::string(MAX_MEANT_NAME - 12, 'x');
  EXPECT_FALSE(findMeantName(OPEN_MPI, edge.c_str(), edge.size(), declared, &DECLARED, &found));
}

}  // namespace
