#!/usr/bin/env bash
# Checks the bash completion: option words, and category and variable names
# gathered from the program, both from a stand-in program whose output is
# fixed here and from the real one.
# Usage: bash_completion.sh COMPLETION PROGRAM SCRATCH_DIR
set -euo pipefail
completion=$1 program=$2 scratch=$3

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# shellcheck source=../nevi_info.bash
source "$completion"
complete -p nevi_info >/dev/null || fail "the completion does not register for nevi_info"

# Sets COMPREPLY as bash would for the command line "$@", completing its
# last word.
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _nevi_info
}

# Checks that COMPREPLY holds exactly the words given, in any order.
expect() {
  local what=$1
  shift
  local got want
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
  want=$(printf '%s\n' "$@" | sort)
  [[ ${#COMPREPLY[@]} -eq $# && $got == "$want" ]] ||
    fail "$what: expected [$*], got [${COMPREPLY[*]}]"
}

# Option words.
complete_words nevi_info ''
expect "options for an empty word" -v -variable -c -category -a -all -e -expert -h -help -values -find -check -json -version -pvars -events -ranks -changed -init -snapshot -compare -record --help --version
complete_words nevi_info -c
expect "options after '-c'" -c -category -check -changed -compare
complete_words nevi_info -a -e
expect "options after '-e'" -e -expert -events
complete_words nevi_info -v -
expect "an option word in the place of a value" -v -variable -c -category -a -all -e -expert -h -help -values -find -check -json -version -pvars -events -ranks -changed -init -snapshot -compare -record --help --version
complete_words nevi_info -q
expect "an unknown option word" 
complete_words nevi_info -s
expect "options after '-s'" -snapshot
complete_words nevi_info -rec
expect "options after '-rec'" -record
complete_words nevi_info --
expect "the GNU spellings" --help --version

# A stand-in program, so that the parsing of the program's output is tested
# on a fixed text: one hidden variable, an alias, a datatype and a
# description that would be taken for names by a careless reading, and names
# that cannot be given as values.
mkdir -p "$scratch"

# After -record come a program and the application's words, never options
# of this program.
touch "$scratch/recorded_app"
complete_words nevi_info -record "$scratch/recorded_a"
expect "a program after -record" "$scratch/recorded_app"
complete_words nevi_info -record ./app "$scratch/recorded_a"
expect "the application's file after -record's program" "$scratch/recorded_app"
complete_words nevi_info -record ./app -v
expect "the application's option after -record's program"
stand_in=$scratch/nevi_info
cat >"$stand_in" <<'STAND_IN'
#!/usr/bin/env bash
case "$*" in
  -c)
    echo 'Tessar MPI Library has following environment variable categories:'
    printf '%s\n' CH3 CH4 CH4_OFI COLLECTIVE
    ;;
  -v)
    printf '%s\n  MPI Datatype:\n    %s\n\n' VAR_ONE MPI_INT VAR_TWO MPI_CHAR \
      VAR-DASH MPI_INT '' MPI_INT VAR_ALIAS MPI_UNSIGNED_LONG_LONG
    [[ ${NEVI_INFO_SHOW_HIDDEN-} == 1 ]] && printf '%s\n  MPI Datatype:\n    %s\n\n' VAR_HIDDEN MPI_DOUBLE
    echo 'Not a name' >&2
    ;;
  '-pvars -v')
    printf '%s\n  Class:\n    %s\n\n' pml_queue_length SIZE osc_put_retries COUNTER
    ;;
  '-events -v')
    printf '%s\n  Elements:\n    none\n\n' message_arrived progress
    printf 'Sources of event timestamps:\nclock\n  Ordering:\n    ordered\n\n'
    ;;
  *) exit 1 ;;
esac
STAND_IN
chmod +x "$stand_in"

complete_words "$stand_in" -c ''
expect "all categories of the stand-in" CH3 CH4 CH4_OFI COLLECTIVE
complete_words "$stand_in" -category CH4
expect "categories of the stand-in with prefix CH4" CH4 CH4_OFI
complete_words "$stand_in" -v ''
expect "all variables of the stand-in" VAR_ONE VAR_TWO VAR_ALIAS VAR_HIDDEN
complete_words "$stand_in" -variable VAR_T
expect "variables of the stand-in with prefix VAR_T" VAR_TWO
complete_words "$stand_in" -v VAR_ONE ''
expect "options after a variable name" -v -variable -c -category -a -all -e -expert -h -help -values -find -check -json -version -pvars -events -ranks -changed -init -snapshot -compare -record --help --version

complete_words "$stand_in" -pvars -v ''
expect "all performance variables of the stand-in" pml_queue_length osc_put_retries
complete_words "$stand_in" -pv
expect "the option -pvars" -pvars
complete_words "$stand_in" -pvars -events -variable p
expect "event types of the stand-in with prefix p, the last of -pvars and -events" progress
complete_words "$stand_in" -events -pvars -v ''
expect "the last of -events and -pvars chooses" pml_queue_length osc_put_retries

# The program is found on PATH when the command word has no slash.
PATH="$scratch:$PATH" complete_words nevi_info -c CO
expect "a category of the stand-in found on PATH" COLLECTIVE
complete_words "$scratch/missing/nevi_info" -c ''
expect "a command word naming no program"

# The real program.
index=$("$program" -c) || fail "$program -c exited with status $?"
category=$(sed -n 2p <<<"$index")
[[ -n $category ]] || fail "$program -c printed no category name:"$'\n'"$index"
complete_words "$program" -c "${category:0:3}"
printf '%s\n' "${COMPREPLY[@]}" | grep -qxF -- "$category" ||
  fail "completing '${category:0:3}' after -c gave [${COMPREPLY[*]}], without $category"
for word in "${COMPREPLY[@]}"; do
  [[ $word == "${category:0:3}"* ]] || fail "completing '${category:0:3}' after -c gave $word"
done
complete_words "$program" -c ''
[[ ${#COMPREPLY[@]} -eq $(($(wc -l <<<"$index") - 1)) ]] ||
  fail "completing an empty word after -c gave ${#COMPREPLY[@]} names, $program -c lists $(($(wc -l <<<"$index") - 1))"

# After -compare, the words are snapshot files: the program is not asked.
touch "$scratch/old.json" "$scratch/other.json"
complete_words "$stand_in" -compare "$scratch/o"
expect "files after -compare" "$scratch/old.json" "$scratch/other.json"
complete_words "$stand_in" -compare "$scratch/old.json" -
expect "options after the files of -compare" -v -variable -c -category -a -all -e -expert -h -help -values -find -check -json -version -pvars -events -ranks -changed -init -snapshot -compare -record --help --version

entries=$("$program" -v) || fail "$program -v exited with status $?"
variable=$(head -n 1 <<<"$entries")
[[ -n $variable ]] || fail "$program -v printed no variable"
complete_words "$program" -v "${variable:0:${#variable}-1}"
printf '%s\n' "${COMPREPLY[@]}" | grep -qxF -- "$variable" ||
  fail "completing '${variable:0:${#variable}-1}' after -v gave [${COMPREPLY[*]}], without $variable"
complete_words "$program" -v ''
count=$(NEVI_INFO_SHOW_HIDDEN=1 "$program" -v | grep -c '^  MPI Datatype:$')
[[ ${#COMPREPLY[@]} -eq $count ]] ||
  fail "completing an empty word after -v gave ${#COMPREPLY[@]} names, $program -v lists $count variables"
echo "PASS: $completion"
