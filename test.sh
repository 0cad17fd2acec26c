#!/usr/bin/env bash
# Builds and runs every test: the MPICH build (unit, fake end-to-end and
# real-library tests) and the Open MPI build (unit and real-library tests).
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure_packages.sh cmake make g++ pkg-config libmpich-dev mpich libopenmpi-dev \
  openmpi-bin libgtest-dev libgmock-dev mandoc dpkg-dev

jobs=$(nproc)
build_and_test() {
  local dir=$1
  shift
  echo "== $dir: $*"
  cmake -S . -B "$dir" -DNEVI_TESTS=ON "$@"
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
}

build_and_test build -DNEVI_MPI=mpich
build_and_test build-openmpi -DNEVI_MPI=openmpi
echo "All tests passed."
