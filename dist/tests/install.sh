#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what lands there: the
# program, which runs, the recorder beside it, which -record preloads, its
# manual page and its bash completion.
# Usage: install.sh CMAKE BUILD_DIR SCRATCH_DIR [PRELOADABLE]
# PRELOADABLE no: the recorder cannot be preloaded here (a sanitizer build).
set -euo pipefail
cmake=$1 build=$2 scratch=$3 preloadable=${4:-yes}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

prefix=$scratch/prefix
rm -rf "$prefix"
mkdir -p "$scratch"
"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  fail "cmake --install $build --prefix $prefix exited with status $?:"$'\n'"$(cat "$scratch/install.log")"

for file in bin/nevi_info share/man/man1/nevi_info.1 share/bash-completion/completions/nevi_info; do
  [[ -f $prefix/$file ]] || fail "$prefix/$file was not installed; installed: $(cd "$prefix" && find . -type f)"
done
[[ -x $prefix/bin/nevi_info ]] || fail "$prefix/bin/nevi_info is not executable"

status=0
index=$("$prefix/bin/nevi_info" -c) || status=$?
[[ $status -eq 0 ]] || fail "the installed nevi_info -c exited with status $status"
heading=$(head -n 1 <<<"$index")
[[ $heading == 'Tessar MPI Library has following environment variable categories:' ]] ||
  fail "the installed nevi_info -c printed [$heading] first, not the heading"

# -record preloads the installed recorder, found from the installed program.
recorder=$(cd "$prefix" && find . -name libnevi_info_record.so -type f)
[[ -n $recorder ]] || fail "the recorder was not installed; installed: $(cd "$prefix" && find . -type f)"
if [[ $preloadable == yes ]]; then
  preloaded=$(env -u LD_PRELOAD "$prefix/bin/nevi_info" -record /bin/sh -c 'printf %s "$LD_PRELOAD"') ||
    fail "the installed nevi_info -record /bin/sh exited with status $?"
  [[ $(realpath "$preloaded") == $(realpath "$prefix/$recorder") ]] ||
    fail "the installed nevi_info -record preloaded [$preloaded], not $prefix/$recorder"
fi

# The installed completion is the one that completes.
bash -c 'source "$1"; complete -p nevi_info' _ "$prefix/share/bash-completion/completions/nevi_info" \
  >/dev/null || fail "the installed completion does not register for nevi_info"
echo "PASS: installed into $prefix"
