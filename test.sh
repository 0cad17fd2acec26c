#!/usr/bin/env bash
# Builds and runs every test, each build with warnings as errors:
#   build                   MPICH found through MPI_C_COMPILER=mpicc.mpich: unit, fake
#                           end-to-end, reliability, real-library and installation tests
#   build-openmpi           Open MPI found through MPI_C_COMPILER=mpicc.openmpi: unit,
#                           real-library and installation tests
#   build-clang             clang, MPICH: everything built, the libFuzzer targets too; the
#                           unit and end-to-end tests run, and each fuzz target over a
#                           fixed number of inputs
#   build-sanitize          MPICH (NEVI_MPI=mpich), all of the first build's tests with
#                           AddressSanitizer and UndefinedBehaviorSanitizer (any report
#                           fails the test)
#   build-sanitize-openmpi  Open MPI (NEVI_MPI=openmpi) with both sanitizers: unit,
#                           real-library and installation tests
# then how configuring finds MPI or refuses it (scripts/mpi_discovery_test.sh),
# that the benchmark (bench/run --quick) completes, and that clang-tidy finds
# nothing in the program's sources (scripts/clang_tidy.sh).
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure_packages.sh cmake make g++ libmpich-dev mpich libopenmpi-dev openmpi-bin \
  libgtest-dev libgmock-dev mandoc dpkg-dev clang libclang-rt-14-dev clang-tidy libjson-c-dev \
  libxxhash-dev nlohmann-json3-dev python3-jsonschema valgrind lmod bash-completion man-db \
  rapidjson-dev gfortran slurm-wlm munge iproute2 jq

# MPI is found through its compiler wrappers alone.
export PKG_CONFIG_PATH='' PKG_CONFIG_LIBDIR=''

jobs=$(nproc)
# build_and_test DIR [CTEST_OPTION...] -- [CMAKE_OPTION...]
build_and_test() {
  local dir=$1 ctest_options=()
  shift
  while [[ $1 != -- ]]; do
    ctest_options+=("$1")
    shift
  done
  shift
  local start=$SECONDS
  echo "== $dir: $*"
  cmake -S . -B "$dir" -DNEVI_TESTS=ON -DNEVI_WERROR=ON "$@"
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j"$jobs" "${ctest_options[@]}"
  echo "== $dir: $((SECONDS - start)) s"
}

timed() {
  local start=$SECONDS
  echo "== $*"
  "$@"
  echo "== $1: $((SECONDS - start)) s"
}

build_and_test build -- -DNEVI_MPI=auto -DMPI_C_COMPILER=mpicc.mpich
build_and_test build-openmpi -- -DNEVI_MPI=auto -DMPI_C_COMPILER=mpicc.openmpi
# The real-library, reliability and installation tests do not depend on the
# compiler, and ran in the first build.
CC=clang CXX=clang++ build_and_test build-clang -LE 'real|reliability|dist' -- -DNEVI_FUZZ=ON
build_and_test build-sanitize -- -DNEVI_MPI=mpich -DNEVI_SANITIZE=ON
build_and_test build-sanitize-openmpi -- -DNEVI_MPI=openmpi -DNEVI_SANITIZE=ON
timed scripts/mpi_discovery_test.sh
# The benchmark is for review, not a timed test: here it only has to run.
timed bench/run --quick
timed scripts/clang_tidy.sh build-clang
echo "All tests passed."
