#!/usr/bin/env bash
# Installs the build into a scratch prefix and uses it through its Lmod module
# file, as a user of a cluster would, in a login-like environment: the
# program, its manual page and its completion reached through the module; the
# MPI it records against what the program reports and what its launcher is;
# `module help` and `module whatis`; one nevi_info at a time; and unloading
# giving the environment back.
# Usage: module.sh CMAKE BUILD_DIR SCRATCH_DIR MPI_ID
#   MPI_ID  the MPI's short name in the module's version: mpich or openmpi
set -euo pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

lmod_init=/usr/share/lmod/lmod/init/bash
completion_init=/usr/share/bash-completion/bash_completion

if [[ ${1-} != --inside ]]; then
  cmake=$1 build=$2 scratch=$3 mpi=$4
  for file in "$lmod_init" "$completion_init"; do
    if [[ ! -f $file ]]; then
      echo "SKIP: $file is missing (Debian packages lmod and bash-completion)" >&2
      exit 77
    fi
  done
  rm -rf "$scratch"
  mkdir -p "$scratch/home"
  prefix=$scratch/prefix
  "$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
    fail "cmake --install $build --prefix $prefix exited with status $?:"$'\n'"$(cat "$scratch/install.log")"
  version=$(sed -n 's/^nevi_info \([0-9.]*\)$/\1/p' < <("$build/bin/nevi_info" -version))
  [[ -n $version ]] || fail "$build/bin/nevi_info -version names no version"
  module_file=$prefix/share/modulefiles/nevi_info/$version-$mpi.lua
  [[ -f $module_file ]] ||
    fail "$module_file was not installed; installed: $(cd "$prefix" && find share/modulefiles -type f)"

  # The same build as a site might name it for another MPI: a module of
  # another name and version whose program lies in a second prefix.
  other=$scratch/other
  mkdir -p "$other/bin" "$scratch/other-modules/nevi_info-other"
  cp "$prefix/bin/nevi_info" "$other/bin/"
  sed "s|$prefix/bin|$other/bin|; s|\"NEVI_INFO_MPI\", \[==\[$mpi\]==\]|\"NEVI_INFO_MPI\", [==[other]==]|" \
    "$module_file" >"$scratch/other-modules/nevi_info-other/$version.lua"

  # A login shell's environment, with nothing of the test's own.
  exec env -i HOME="$scratch/home" PATH=/usr/bin:/bin LANG=C.UTF-8 TERM=dumb \
    MODULEPATH="$prefix/share/modulefiles:$scratch/other-modules" \
    bash "$0" --inside "$prefix" "$other" "$version" "$mpi"
fi

prefix=$2 other=$3 version=$4 mpi=$5
# shellcheck source=/dev/null
source "$lmod_init"
# shellcheck source=/dev/null
source "$completion_init"
full=nevi_info/$version-$mpi
system_page=$(man -w ls 2>/dev/null || true)

module load "$full" 2>"$HOME/load.err" || fail "module load $full exited with status $?: $(cat "$HOME/load.err")"
[[ $(type -P nevi_info) == "$prefix/bin/nevi_info" ]] ||
  fail "with $full loaded, nevi_info is [$(type -P nevi_info)], not $prefix/bin/nevi_info"

# What the module records is what the program reports, and its launcher is
# that MPI's.
status=0
reported=$(nevi_info -version) || status=$?
[[ $status -eq 0 ]] || fail "nevi_info -version exited with status $status"
[[ $(head -n 1 <<<"$reported") == "nevi_info $version" ]] || fail "nevi_info -version printed [$reported]"
[[ $NEVI_INFO_MPI == "$mpi" && -n $NEVI_INFO_MPI_VERSION ]] ||
  fail "the module records MPI [$NEVI_INFO_MPI] version [$NEVI_INFO_MPI_VERSION], not $mpi and a version"
grep -qF -- "$NEVI_INFO_MPI_VERSION" <<<"$reported" ||
  fail "the module records version $NEVI_INFO_MPI_VERSION, nevi_info -version reports [$reported]"
case $mpi in
  mpich) launcher_says='HYDRA build details' mpi_name=MPICH ;;
  openmpi) launcher_says='(OpenRTE)' mpi_name='Open MPI' ;;
esac
[[ -x $NEVI_INFO_MPIEXEC ]] || fail "the module's launcher [$NEVI_INFO_MPIEXEC] is no program"
# Read whole before it is searched: grep -q leaves at the first match, and
# a launcher still writing then dies of SIGPIPE, which pipefail would count.
launcher_version=$("$NEVI_INFO_MPIEXEC" --version 2>&1) || true
grep -qF -- "$launcher_says" <<<"$launcher_version" ||
  fail "the module's launcher $NEVI_INFO_MPIEXEC is not $mpi_name's: $(head -n 2 <<<"$launcher_version")"

# module help and module whatis say which MPI and which launcher.
expected_whatis="MPI: $mpi_name $NEVI_INFO_MPI_VERSION, run with $NEVI_INFO_MPIEXEC"
whatis=$(module whatis "$full" 2>&1)
grep -qF -- "$expected_whatis" <<<"$whatis" || fail "module whatis lacks [$expected_whatis]:"$'\n'"$whatis"
help=$(module help "$full" 2>&1)
for text in "made against $mpi_name $NEVI_INFO_MPI_VERSION" "$NEVI_INFO_MPIEXEC -n 4 nevi_info -ranks"; do
  grep -qF -- "$text" <<<"$help" || fail "module help lacks [$text]:"$'\n'"$help"
done

# The manual page, and the system's pages still.
[[ $(man -w nevi_info) == "$prefix/share/man/man1/nevi_info.1" ]] ||
  fail "with $full loaded, man -w nevi_info gives [$(man -w nevi_info 2>&1)]"
if [[ -n $system_page ]]; then
  [[ $(man -w ls 2>/dev/null) == "$system_page" ]] ||
    fail "with $full loaded, man -w ls no longer finds $system_page (MANPATH=$MANPATH)"
fi

# The completion, found by bash-completion on first use as in a login shell.
__load_completion nevi_info || fail "bash-completion finds no completion for nevi_info (XDG_DATA_DIRS=$XDG_DATA_DIRS)"
[[ $(complete -p nevi_info) == 'complete -F _nevi_info nevi_info' ]] ||
  fail "the completion loaded is [$(complete -p nevi_info)]"
COMP_WORDS=(nevi_info -c '') COMP_CWORD=2 COMP_LINE='nevi_info -c ' COMP_POINT=13 COMPREPLY=()
_nevi_info
categories=$(nevi_info -c | tail -n +2 | sort)
[[ -n $categories && $(printf '%s\n' "${COMPREPLY[@]}" | sort) == "$categories" ]] ||
  fail "completing after 'nevi_info -c' gave [${COMPREPLY[*]}], not the categories [$categories]"

# One nevi_info at a time: another build under another name replaces this
# one, or is refused when Lmod is told not to swap; never both.
module load "nevi_info-other/$version" 2>"$HOME/swap.err" ||
  fail "module load nevi_info-other/$version exited with status $?: $(cat "$HOME/swap.err")"
loaded=$(module -t list 2>&1)
[[ $loaded == "nevi_info-other/$version" && $(type -P nevi_info) == "$other/bin/nevi_info" &&
   $NEVI_INFO_MPI == other ]] ||
  fail "loading nevi_info-other/$version beside $full left [$loaded] loaded, nevi_info $(type -P nevi_info), MPI $NEVI_INFO_MPI"
[[ :$PATH: != *":$prefix/bin:"* ]] || fail "$prefix/bin is still on PATH after the swap: $PATH"
module load "$full" 2>/dev/null || fail "module load $full after nevi_info-other exited with status $?"

status=0
LMOD_AUTO_SWAP=no module load "nevi_info-other/$version" 2>"$HOME/refused.err" || status=$?
[[ $status -ne 0 ]] || fail "with swapping off, nevi_info-other/$version loaded beside $full"
grep -qF 'You can only have one nevi_info module' "$HOME/refused.err" ||
  fail "the refusal says: $(cat "$HOME/refused.err")"
[[ $(module -t list 2>&1) == "$full" && $(type -P nevi_info) == "$prefix/bin/nevi_info" ]] ||
  fail "after the refusal, [$(module -t list 2>&1)] is loaded and nevi_info is $(type -P nevi_info)"

# Unloading gives the login environment back.
module unload nevi_info 2>/dev/null || fail "module unload nevi_info exited with status $?"
[[ $PATH == /usr/bin:/bin && -z ${MANPATH-} && -z ${XDG_DATA_DIRS-} && -z ${NEVI_INFO_MPI-} ]] ||
  fail "after module unload: PATH=$PATH MANPATH=${MANPATH-} XDG_DATA_DIRS=${XDG_DATA_DIRS-} NEVI_INFO_MPI=${NEVI_INFO_MPI-}"
echo "PASS: $full from $prefix"
