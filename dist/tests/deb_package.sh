#!/usr/bin/env bash
# Builds the Debian package with cpack into a scratch directory, extracts it
# there (it is not installed on the system) and checks its fields, its files,
# and that the packaged program runs.
# Usage: deb_package.sh CPACK BUILD_DIR SCRATCH_DIR MPI_RUNTIME_PACKAGE
set -euo pipefail
cpack=$1 build=$2 scratch=$3 runtime=$4

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if ! command -v dpkg-deb >/dev/null; then
  echo "SKIP: dpkg-deb is not installed" >&2
  exit 77
fi

rm -rf "$scratch"
mkdir -p "$scratch"
(cd "$scratch" && "$cpack" -G DEB -B "$scratch/out" --config "$build/CPackConfig.cmake") \
  >"$scratch/cpack.log" 2>&1 || fail "cpack -G DEB exited with status $?:"$'\n'"$(cat "$scratch/cpack.log")"
shopt -s nullglob
debs=("$scratch"/out/nevi-info_*.deb)
[[ ${#debs[@]} -eq 1 ]] || fail "expected one nevi-info_*.deb in $scratch/out, found: $(ls "$scratch/out")"
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == nevi-info ]] || fail "Package is [$(field Package)], not nevi-info"
[[ $(field Maintainer) == 'nevi_info developers <nevi-info@localhost>' ]] ||
  fail "Maintainer is [$(field Maintainer)]"
[[ -n $(field Version) && -n $(field Description) ]] || fail "the package has no Version or no Description"
depends=$(field Depends)
# Each entry of Depends, without its version: "libmpich12 (>= 4.0)" -> "libmpich12".
names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
grep -qxF -- "$runtime" <<<"$names" || fail "Depends [$depends] does not name $runtime"

root=$scratch/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x $deb exited with status $?"
outside=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '^\./usr/' | grep -vx '\./' || true)
[[ -z $outside ]] || fail "the package installs outside /usr: $outside"
for file in usr/bin/nevi_info usr/share/man/man1/nevi_info.1 usr/share/bash-completion/completions/nevi_info; do
  [[ -f $root/$file ]] || fail "the package lacks /$file"
done

# The module file names where the package installs, not where cpack staged it.
modules=("$root"/usr/share/modulefiles/nevi_info/*.lua)
[[ ${#modules[@]} -eq 1 && -f ${modules[0]} ]] ||
  fail "the package holds not one module file in /usr/share/modulefiles/nevi_info: ${modules[*]}"
grep -qxF 'prepend_path("PATH", [==[/usr/bin]==])' "${modules[0]}" ||
  fail "the packaged module file does not put /usr/bin on PATH: $(grep -F prepend_path "${modules[0]}")"

# The package of every library that the program needs directly is in
# Depends, and the MPI runtime package named is the one that holds the MPI
# library the program links.
program=$root/usr/bin/nevi_info
# Prints the package that holds the library file $1. Debian's packages name
# their files either under /lib or under /usr/lib, and symbolic links lead
# from the one to the other.
owner_of() {
  local path candidates=() owner
  for path in "$1" "$(readlink -f "$1")"; do
    candidates+=("$path")
    if [[ $path == /usr/* ]]; then candidates+=("${path#/usr}"); else candidates+=("/usr$path"); fi
  done
  for path in "${candidates[@]}"; do
    owner=$(dpkg-query -S "$path" 2>/dev/null | sed -n '1s/:.*//p') || true
    [[ -n $owner ]] && printf '%s\n' "$owner" && return 0
  done
  return 1
}
if command -v readelf >/dev/null && command -v dpkg-query >/dev/null; then
  libraries=$(ldd "$program")
  owners=()
  for needed in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    path=$(awk -v lib="$needed" '$1 == lib && $2 == "=>" {print $3}' <<<"$libraries")
    [[ -n $path ]] || fail "ldd does not resolve $needed of $program"
    owner=$(owner_of "$path") || fail "no installed package holds $path ($needed)"
    grep -qxF -- "$owner" <<<"$names" ||
      fail "$needed is in package $owner, which Depends [$depends] does not name"
    owners+=("$owner")
  done
  printf '%s\n' "${owners[@]}" | grep -qxF -- "$runtime" ||
    fail "no library that the program links is in $runtime; they are in: ${owners[*]}"
fi

status=0
index=$("$program" -c) || status=$?
[[ $status -eq 0 ]] || fail "the packaged nevi_info -c exited with status $status"
[[ $(head -n 1 <<<"$index") == 'Tessar MPI Library has following environment variable categories:' ]] ||
  fail "the packaged nevi_info -c printed [$(head -n 1 <<<"$index")] first, not the heading"
echo "PASS: $deb"
