#!/usr/bin/env bash
# Builds nevi_info against MPICH (installing what is missing when run as root)
# and runs it with the given options: ./run.sh -c
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure_packages.sh cmake make g++ libmpich-dev mpich libxxhash-dev rapidjson-dev >&2
if [[ ! -f build/CMakeCache.txt ]]; then
  cmake -S . -B build -DNEVI_TESTS=OFF >&2
fi
cmake --build build -j"$(nproc)" --target nevi_info >&2
exec build/bin/nevi_info "$@"
