#!/usr/bin/env bash
# Builds and runs the whole suite under AddressSanitizer + UBSan and under
# ThreadSanitizer (with the Qt-only suppressions the tsan preset names).
# Usage: tools/sanitizer-suites.sh [preset...]   (default: asan tsan)
set -euo pipefail
cd "$(dirname "$0")/.."
presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(asan tsan)
for preset in "${presets[@]}"; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j2
done
