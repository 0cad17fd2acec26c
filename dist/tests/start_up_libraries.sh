#!/usr/bin/env bash
# The program's cost is its start-up: it needs the MPI library and the C
# library, nothing more. Anything that needs the C++ runtime (a function's
# static that is not constant, an exception, the standard streams) makes
# every run load libstdc++, which costs more than a listing's own work.
set -euo pipefail
program=$1
command -v readelf >/dev/null || exit 77
needed=$(readelf -d "$program" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p')
if grep -q '^libstdc++\|^libgcc_s' <<<"$needed"; then
  echo "$program needs the C++ runtime at start-up; it needs:"
  echo "$needed"
  exit 1
fi
