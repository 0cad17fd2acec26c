#pragma once

#include <cstddef>

#include "nevi_info/family/traits/family.h"

// Where settings come from: the environment entries a library reads as
// settings of its control variables. Pure code over the entries it is
// given; nothing here asks the library. What each family reads is asked of
// the family room.

/// The longest name a misspelt prefix is looked for in.
constexpr size_t MAX_MEANT_NAME = 256;

/// What a name with a misspelt prefix meant: the prefix, and the rest of
/// the name as meant (a declared variable's rest, or one of the family's
/// other names), NUL-terminated.
struct MeantName {
  const SettingPrefix* prefix;
  char rest[MAX_MEANT_NAME];
};

/// Whether the variable named `variable` is declared, as the caller knows.
using IsDeclared = bool (*)(const void* context, const char* variable);

/// Finds what `name` (of `length` bytes) meant when it is one of
/// `family`'s strict prefixes misspelt by one slip (a letter or an
/// underscore moved, swapped, doubled, dropped or wrong: "OMIP_MCA_pml",
/// "OMPI_MCAb_tl_vader_flags", "OMPI_MMCA_pml", "MPIR_CVA_POLLS") or
/// written in the wrong case ("mpir_cvar_polls_before_yield"), before
/// the rest of a variable `declared` says is declared (in its case or
/// another) or before one of the family's other names. A name with a
/// prefix spelt right is none; nor is other software's (OMP_NUM_THREADS,
/// OMPI_CC, MPICH_CC, MPIR_HOME), whose rest names no variable.
bool findMeantName(LibraryFamily family, const char* name, size_t length, IsDeclared declared,
                   const void* context, MeantName* found);

/// Whether the environment entry `entry` ("NAME=VALUE") ties a process to
/// the job a launcher or process manager started, rather than setting
/// anything of the user's: the process managers' own names (PMI_, PMIX_,
/// HYDRA_, HYDI_, Slurm's SLURM_ and SLURMD_, MPI_LOCALRANKID...), Open
/// MPI's runtime names (OMPI_ without MCA_) and, with `launched`
/// (launchedByLauncher of either family), the settings its launcher
/// exports. An MPI_Init given such an entry tries to join that job; one
/// run alone needs them removed.
bool isJobEntry(const char* entry, bool launched);
