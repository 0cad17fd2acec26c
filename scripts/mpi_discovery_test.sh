#!/usr/bin/env bash
# Configures the project in scratch build directories and checks how it finds
# MPI, with pkg-config hidden so that only the compiler wrappers count:
#   - a compiler that is no MPI wrapper is refused, with what to do;
#   - an MPI 3.0 library (a wrapper and library made here, without
#     MPI_T_category_get_index), named by MPI_C_COMPILER or by MPI_HOME, is
#     refused, with the missing function named;
#   - NEVI_MPI=auto takes the MPI whose bin directory comes first on PATH;
#   - a new NEVI_MPI in an existing build directory changes the MPI;
#   - without xxHash's header configuring stops, saying what to install.
#
#   scripts/mpi_discovery_test.sh [SCRATCH_DIR]   (default: build-mpi-discovery)
set -euo pipefail
cd "$(dirname "$0")/.."
scratch=$(mkdir -p "${1:-build-mpi-discovery}" && cd "${1:-build-mpi-discovery}" && pwd)
export PKG_CONFIG_PATH='' PKG_CONFIG_LIBDIR=''

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The MPI 3.0 installation: its header, a library with every function the
# header declares, a wrapper that answers as Open MPI's does and a launcher,
# by which FindMPI recognises an installation under MPI_HOME.
mpi30=$scratch/mpi30
mkdir -p "$mpi30/include" "$mpi30/lib" "$mpi30/bin"
cat >"$mpi30/include/mpi.h" <<'EOF'
#define MPI_VERSION 3
#define MPI_SUBVERSION 0
typedef int MPI_Datatype;
typedef int MPI_T_enum;
int MPI_Init(int *argc, char ***argv);
int MPI_Finalize(void);
int MPI_T_init_thread(int required, int *provided);
int MPI_T_finalize(void);
int MPI_T_cvar_get_num(int *num_cvar);
int MPI_T_cvar_get_info(int cvar_index, char *name, int *name_len, int *verbosity,
                        MPI_Datatype *datatype, MPI_T_enum *enumtype, char *desc, int *desc_len,
                        int *bind, int *scope);
int MPI_T_category_get_num(int *num_cat);
int MPI_T_category_get_info(int cat_index, char *name, int *name_len, char *desc, int *desc_len,
                            int *num_cvars, int *num_pvars, int *num_categories);
int MPI_T_category_get_cvars(int cat_index, int len, int indices[]);
EOF
# The other calls the program makes, which MPI 3.0 has too; only the symbols
# matter to the check and the linker, not their parameters.
mpi30_others="MPI_T_cvar_handle_alloc MPI_T_cvar_read MPI_T_cvar_handle_free MPI_T_enum_get_info \
  MPI_T_enum_get_item MPI_T_category_get_categories MPI_Get_library_version MPI_Get_version \
  MPI_Initialized MPI_Finalized MPI_Type_get_name MPI_Error_string"
for function in $mpi30_others; do echo "int $function();"; done >>"$mpi30/include/mpi.h"
for function in MPI_Init MPI_Finalize MPI_T_init_thread MPI_T_finalize MPI_T_cvar_get_num \
  MPI_T_cvar_get_info MPI_T_category_get_num MPI_T_category_get_info MPI_T_category_get_cvars \
  $mpi30_others; do
  echo "int $function(void) { return 0; }"
done >"$mpi30/lib/mpi.c"
cc -shared -fPIC -o "$mpi30/lib/libmpi.so" "$mpi30/lib/mpi.c"
cat >"$mpi30/bin/mpicc" <<'EOF'
#!/bin/sh
home=$(cd "$(dirname "$0")/.." && pwd)
case "$1" in
  -showme:compile) echo "-I$home/include" ;;
  -showme:link) echo "-L$home/lib -lmpi" ;;
  *) exec cc -I"$home/include" "$@" -L"$home/lib" -lmpi ;;
esac
EOF
printf '#!/bin/sh\nexit 1\n' >"$mpi30/bin/mpiexec"
chmod +x "$mpi30/bin/mpicc" "$mpi30/bin/mpiexec"

# A bin directory of MPICH, as a module puts first on PATH: its wrapper and
# its launcher under their plain names.
path=$scratch/mpich/bin
mkdir -p "$path"
ln -sf "$(command -v mpicc.mpich)" "$path/mpicc"
ln -sf "$(command -v mpiexec.mpich)" "$path/mpiexec"

# configure NAME [VAR=VALUE...] -- CMAKE_ARGS...: configures build directory
# NAME (kept from an earlier call with the same NAME); its output, with all
# white space runs made one space, is in $output, its status in $status and
# its log in $log.
configure() {
  local name=$1
  shift
  local env=()
  while [[ $1 != -- ]]; do
    env+=("$1")
    shift
  done
  shift
  status=0
  log=$scratch/$name.log
  env "${env[@]}" cmake -S . -B "$scratch/$name" -DNEVI_TESTS=OFF "$@" >"$log" 2>&1 || status=$?
  output=$(tr -s '[:space:]' ' ' <"$log")
}

# expect CASE STATUS TEXT...: the last configure ended with STATUS ("fails"
# for any non-zero one, or 0) and printed each TEXT.
expect() {
  local name=$1 want=$2 text
  shift 2
  if [[ $want == fails && $status -eq 0 ]] || [[ $want == 0 && $status -ne 0 ]]; then
    fail "$name: configure exited with status $status (expected: $want); log: $log"
    return
  fi
  for text in "$@"; do
    if [[ $output != *"$text"* ]]; then
      fail "$name: configure did not print [$text]; log: $log"
      return
    fi
  done
  echo "PASS: $name"
}

rm -rf "$scratch"/{no_mpi,mpi30_wrapper,mpi30_home,auto_from_path,new_short_name,no_xxhash}
configure no_mpi -- -DMPI_C_COMPILER=/usr/bin/cc
expect no_mpi fails "No MPI library for C was found through MPI_C_COMPILER=/usr/bin/cc: it is not an \
MPI compiler wrapper (such as mpicc), or the MPI it names does not compile and link a C program. Name \
the wrapper of an MPI installation with -DMPI_C_COMPILER=/path/to/mpicc, or the installation with \
-DMPI_HOME=DIR."

mpi30_refused="The MPI library found through $mpi30/bin/mpicc lacks functions of the MPI tool \
information interface (MPI 3.1) that nevi_info calls: MPI_T_category_get_index. Name an MPI 3.1 or \
later with -DMPI_C_COMPILER=/path/to/mpicc or -DMPI_HOME=DIR."
configure mpi30_wrapper -- -DMPI_C_COMPILER="$mpi30/bin/mpicc"
expect mpi30_wrapper fails "$mpi30_refused"
configure mpi30_home -- -DMPI_HOME="$mpi30"
expect mpi30_home fails "$mpi30_refused"

configure auto_from_path PATH="$path:$PATH" -- -DNEVI_MPI=auto
expect auto_from_path 0 "-- MPI (mpich): " "/libmpich.so through $path/mpicc"

configure new_short_name -- -DNEVI_MPI=mpich
expect short_name_mpich 0 "-- MPI (mpich): " "/libmpich.so through $(command -v mpicc.mpich)"
configure new_short_name -- -DNEVI_MPI=openmpi
expect short_name_changed_to_openmpi 0 "-- MPI (openmpi): " "/libmpi.so through $(command -v mpicc.openmpi)"

# A directory that holds no xxhash.h stands for a machine without the header.
configure no_xxhash -- -DNEVI_MPI=mpich -DNEVI_XXHASH_INCLUDE_DIR="$scratch/mpich"
expect no_xxhash fails "xxHash's header (xxhash.h) was not found: install libxxhash-dev, or name the \
directory that holds it with -DNEVI_XXHASH_INCLUDE_DIR=DIR"

((failures == 0)) || exit 1
