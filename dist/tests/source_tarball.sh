#!/usr/bin/env bash
# Makes the source tarball as `cmake --build BUILD --target package_source`
# does, checks that it holds exactly the files git tracks (less .ci/), and
# builds the program from the tarball alone, with the MPI of BUILD: it
# configures with the tests, builds the program, runs it, installs it, and
# makes the tarball again from the unpacked tree, which is no git checkout.
# Usage: source_tarball.sh CMAKE CPACK CTEST BUILD_DIR SOURCE_DIR SCRATCH_DIR MPI_C_COMPILER
set -euo pipefail
cmake=$1 cpack=$2 ctest=$3 build=$4 source=$5 scratch=$6 wrapper=$7

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if ! command -v git >/dev/null || ! git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "SKIP: $source is no git checkout: the tarball is made from git's files" >&2
  exit 77
fi

rm -rf "$scratch"
mkdir -p "$scratch"
# Runs "$@" with its output in $scratch/$1.log, failing with that output.
logged() {
  local log=$scratch/$1.log
  shift
  "$@" >"$log" 2>&1 || fail "$* exited with status $?:"$'\n'"$(tail -n 30 "$log")"
}

# The tarball's name and top directory carry the version.
version=$("$build/bin/nevi_info" -version | sed -n 's/^nevi_info \([0-9.]*\)$/\1/p')
[[ -n $version ]] || fail "$build/bin/nevi_info -version names no version"
name=nevi_info-$version

# Prints the file names of tarball $1 below its top directory, sorted.
tarball_files() {
  local entries
  entries=$(tar -tzf "$1") || fail "tar -tzf $1 exited with status $?"
  local outside
  outside=$(grep -v "^$name/" <<<"$entries" || true)
  [[ -z $outside ]] || fail "$1 holds entries outside $name/: $outside"
  sed "s|^$name/||" <<<"$entries" | grep -v '/$' | grep -v '^$' | LC_ALL=C sort
}

logged cpack "$cpack" --config "$build/CPackSourceConfig.cmake" -B "$scratch/out"
tarball=$scratch/out/$name.tar.gz
[[ -f $tarball ]] || fail "cpack made no $tarball: $(ls "$scratch/out")"
tracked=$(git -C "$source" -c core.quotepath=off ls-files | grep -v '^\.ci/' |
  while IFS= read -r file; do [[ -e $source/$file ]] && printf '%s\n' "$file"; done | LC_ALL=C sort)
packed=$(tarball_files "$tarball")
[[ $packed == "$tracked" ]] ||
  fail "$tarball differs from the files git tracks:"$'\n'"$(diff <(echo "$tracked") <(echo "$packed") | head -n 20)"

# The program, built from the tarball alone.
tar -xzf "$tarball" -C "$scratch"
unpacked=$scratch/$name
export PKG_CONFIG_PATH='' PKG_CONFIG_LIBDIR=''
# Built without debugging information and on every core: what is checked is
# that the tarball holds what the build needs, not the code the compiler makes.
logged configure "$cmake" -S "$unpacked" -B "$unpacked/build" -DNEVI_TESTS=ON -DNEVI_WERROR=ON \
  -DNEVI_MPI=auto -DMPI_C_COMPILER="$wrapper" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2
logged build "$cmake" --build "$unpacked/build" --target nevi_info -j"$(nproc)"
program=$unpacked/build/bin/nevi_info
[[ $("$program" -version | head -n 1) == "nevi_info $version" ]] ||
  fail "$program -version printed [$("$program" -version 2>&1)]"
status=0
index=$("$program" -c) || status=$?
[[ $status -eq 0 && $(head -n 1 <<<"$index") == 'Tessar MPI Library has following environment variable categories:' ]] ||
  fail "$program -c exited with status $status and printed [$(head -n 1 <<<"$index")] first"
# The tarball's own tests run: the manual page against the program it built,
# and its installation used through its module file.
logged ctest "$ctest" --test-dir "$unpacked/build" -R '^dist_(man_page_lint|module)$' --no-tests=error

# Outside a git checkout the tarball is the tree less its build directory.
logged repack "$cmake" --build "$unpacked/build" --target package_source
repacked=$(tarball_files "$unpacked/build/$name.tar.gz")
[[ $repacked == "$packed" ]] ||
  fail "the tarball made from the unpacked tree differs:"$'\n'"$(diff <(echo "$packed") <(echo "$repacked") | head -n 20)"
echo "PASS: $tarball"
