#!/usr/bin/env bash
# Builds and runs every test:
#   build                   MPICH: unit, fake end-to-end, reliability and real-library tests
#   build-openmpi           Open MPI: unit and real-library tests
#   build-sanitize          MPICH, all of the above with AddressSanitizer and
#                           UndefinedBehaviorSanitizer (any report fails the test)
#   build-fuzz              clang: the libFuzzer targets, a fixed number of inputs each
#   build-sanitize-openmpi  Open MPI with both sanitizers: unit and real-library tests
# and finally checks that the benchmark (bench/run --quick) completes.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure_packages.sh cmake make g++ pkg-config libmpich-dev mpich libopenmpi-dev \
  openmpi-bin libgtest-dev libgmock-dev mandoc dpkg-dev clang libclang-rt-14-dev \
  libjson-c-dev nlohmann-json3-dev python3-jsonschema

jobs=$(nproc)
build_and_test() {
  local dir=$1
  shift
  local start=$SECONDS
  echo "== $dir: $*"
  cmake -S . -B "$dir" -DNEVI_TESTS=ON "$@"
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
  echo "== $dir: $((SECONDS - start)) s"
}

# libFuzzer is clang's, so the fuzz targets get a build of their own; only
# they are built there, and only they run.
fuzz() {
  local dir=build-fuzz
  local start=$SECONDS
  echo "== $dir"
  CC=clang CXX=clang++ cmake -S . -B "$dir" -DNEVI_TESTS=ON -DNEVI_FUZZ=ON
  cmake --build "$dir" -j"$jobs" --target nevi_fuzzers
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" -L fuzz
  echo "== $dir: $((SECONDS - start)) s"
}

build_and_test build -DNEVI_MPI=mpich
build_and_test build-openmpi -DNEVI_MPI=openmpi
build_and_test build-sanitize -DNEVI_MPI=mpich -DNEVI_SANITIZE=ON
fuzz
build_and_test build-sanitize-openmpi -DNEVI_MPI=openmpi -DNEVI_SANITIZE=ON
# The benchmark is for review, not a timed test: here it only has to run.
echo "== bench/run --quick"
bench/run --quick
echo "All tests passed."
