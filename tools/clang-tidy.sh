#!/usr/bin/env bash
# Runs clang-tidy with .clang-tidy over every C++ source of ours that the
# default build compiles (its compile_commands.json, build trees left out),
# two at a time, and fails on any warning.
#   tools/clang-tidy.sh [FILE...]   (no FILE: all of them)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
start=$SECONDS
tools/install-deps.sh
# The compile database and the per-target include folders it names.
cmake --preset default >/dev/null
database=build/default/compile_commands.json

if [ $# -gt 0 ]; then
  sources=("$@")
else
  # CMake writes one "file" line per entry, with an absolute path.
  mapfile -t sources < <(
    sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$database" |
      grep -E "^$root/.*\.cpp$" | grep -vE "^$root/build[^/]*/" |
      sed "s|^$root/||" | sort -u)
fi
[ ${#sources[@]} -gt 0 ] || { echo "clang-tidy: no sources found in $database" >&2; exit 1; }

# One file per call; its report is printed whole, and only when it fails.
tidy_one() {
  local report
  if ! report=$(clang-tidy -p build/default --quiet --warnings-as-errors='*' "$1" 2>&1); then
    printf '%s\n' "$report" | grep -v ' warnings\{0,1\} generated\.$' || true
    return 1
  fi
}
export -f tidy_one

status=0
printf '%s\0' "${sources[@]}" | xargs -0 -n 1 -P 2 bash -c 'tidy_one "$1"' tidy || status=$?
if [ $status -ne 0 ]; then
  echo "clang-tidy: warnings in the files above ($((SECONDS - start)) s)" >&2
  exit 1
fi
echo "clang-tidy: ${#sources[@]} files clean in $((SECONDS - start)) s"
