#!/usr/bin/env bash
# The man pages render without a warning and keep up with the programs:
# every option and exit status a program's --help lists is on its page.
#   man_pages.sh MAN_FOLDER PROGRAM...
set -euo pipefail
folder=$1
shift
fail() { echo "FAIL: $*" >&2; exit 1; }

for program in "$@"; do
  name=$(basename "$program")
  page="$folder/$name.1"
  [ -f "$page" ] || fail "no man page for $name"
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "$name.1: $warnings"
  help=$("$program" --help)
  # Options: every "--word" that starts a line of --help.
  for option in $(grep -oE '^ +--[a-z-]+' <<<"$help" | tr -d ' ' | sort -u); do
    grep -qF -- "${option//-/\\-}" "$page" || fail "$name.1 does not name $option"
  done
  # Exit statuses: the numbers listed under "exit status:".
  for status in $(sed -n '/^exit status:/,/^[^ ]/p' <<<"$help" | grep -oE '^ +[0-9]+' | tr -d ' '); do
    grep -qx ".B $status" "$page" || fail "$name.1 does not list exit status $status"
  done
done
echo "man pages: ok"
