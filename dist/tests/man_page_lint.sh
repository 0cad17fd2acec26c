#!/usr/bin/env bash
# Checks the manual page: mandoc finds nothing to warn about, and the page
# names every option word of the program's usage text and its environment
# variable.
# Usage: man_page_lint.sh PAGE PROGRAM
set -euo pipefail
page=$1 program=$2

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if ! command -v mandoc >/dev/null; then
  echo "SKIP: mandoc is not installed (apt-get install mandoc)" >&2
  exit 77
fi

status=0
lint=$(mandoc -Tlint -W warning "$page" 2>&1) || status=$?
[[ -z $lint ]] || fail "mandoc -Tlint -W warning reports on $page:"$'\n'"$lint"
[[ $status -eq 0 ]] || fail "mandoc -Tlint -W warning exited with status $status on $page"

text=$(mandoc -Tascii "$page" | col -b)
for section in NAME SYNOPSIS DESCRIPTION ENVIRONMENT 'EXIT STATUS' EXAMPLES; do
  grep -qx -- "$section" <<<"$text" || fail "the page has no $section section"
done

# The usage text lists the options as "[-a|-all] ...".
usage=$("$program" -h 2>&1 >/dev/null) || fail "$program -h exited with status $?"
words=$(grep -o '^\[-[a-z]*|-[a-z]*\]' <<<"$usage" | tr -d '[]' | tr '|' '\n')
[[ $(wc -l <<<"$words") -eq 10 ]] || fail "expected 10 option words in the usage text:"$'\n'"$usage"
for word in $words; do
  grep -qE -- "(^|[ ,[])$word([] ,]|$)" <<<"$text" || fail "the page does not mention the option $word"
done
grep -q NEVI_INFO_SHOW_HIDDEN <<<"$text" || fail "the page does not mention NEVI_INFO_SHOW_HIDDEN"
echo "PASS: $page"
