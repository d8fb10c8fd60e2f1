#!/usr/bin/env bash
# Fails when a C++ source differs from what .clang-format makes of it; with
# --fix, formats them in place instead.
#   tools/check-format.sh [--fix] [CLANG_FORMAT]
# Only C++ sources (*.cpp, *.h) are ever handed to clang-format: it takes
# any other file for C++ too, and a CMakeLists.txt it "formats" is mangled.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(--dry-run --Werror)
if [ "${1:-}" = --fix ]; then
  mode=(-i)
  shift
fi
clang_format=${1:-clang-format}

# Every source git knows or would add, so a new folder is never missed;
# outside a git checkout, every source but the build trees.
list_sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h'
  else
    find . \( -path ./build -o -path './build-*' -o -path ./.git \) -prune -o \
      -type f \( -name '*.cpp' -o -name '*.h' \) -print0
  fi
}
list_sources | xargs -0 "$clang_format" "${mode[@]}"
