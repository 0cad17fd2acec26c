#!/usr/bin/env bash
# Runs clang-tidy, with the checks of .clang-tidy, over the program's sources
# (nevi_info/, without the unit tests and fuzz targets) and the headers they
# include from there.
#
#   scripts/clang_tidy.sh [BUILD_DIR]
#
# BUILD_DIR holds the compile_commands.json to use; without it, build-tidy is
# configured with clang (nothing is compiled). Each finding is one line,
# "CHECK: FILE:LINE:COLUMN: MESSAGE", followed by a count per check; the whole
# clang-tidy output is kept in BUILD_DIR/clang-tidy.log.
# Exits 0 when nothing is found, 1 when something is, 2 when it cannot run.
set -euo pipefail
trap 'echo "clang_tidy.sh: failed at line $LINENO: $BASH_COMMAND" >&2; exit 2' ERR
cd "$(dirname "$0")/.."
root=$PWD

build=${1:-build-tidy}
command -v clang-tidy >/dev/null || {
  echo "clang_tidy.sh: clang-tidy is not installed (Debian package clang-tidy)" >&2
  exit 2
}
if [[ ! -f $build/compile_commands.json ]]; then
  if [[ $# -gt 0 ]]; then
    echo "clang_tidy.sh: $build/compile_commands.json is missing; configure $build first" >&2
    exit 2
  fi
  mkdir -p "$build"
  CC=clang CXX=clang++ cmake -S . -B "$build" -DNEVI_TESTS=OFF >"$build/configure.log" 2>&1 || {
    cat "$build/configure.log" >&2
    echo "clang_tidy.sh: configuring $build failed" >&2
    exit 2
  }
fi

mapfile -t sources < <(find nevi_info -name '*.cpp' ! -name '*_test.cpp' ! -name '*_fuzz.cpp' | sort)
log=$build/clang-tidy.log
# clang-tidy's status only says whether a source failed to compile, which
# also shows as an error finding; the findings decide the exit status.
printf '%s\n' "${sources[@]}" |
  xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet >"$log" 2>&1 || true

# A header's finding is reported once for each source that includes it.
findings=$(sed -n -E "s#^$root/(.*): (warning|error): (.*) \[([^]]+)\]\$#\4: \1: \3#p" "$log" | sort -u)
if [[ -z $findings ]]; then
  echo "clang-tidy: no findings in ${#sources[@]} sources"
  exit 0
fi
printf '%s\n' "$findings"
echo "clang-tidy: $(wc -l <<<"$findings") findings in ${#sources[@]} sources (details: $log)"
cut -d: -f1 <<<"$findings" | sort | uniq -c | sort -rn
exit 1
