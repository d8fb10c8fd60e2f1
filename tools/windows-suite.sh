#!/usr/bin/env bash
# Builds vessa-updater.exe, vessa-updater-cli.exe and the tests for Windows
# with MinGW-w64 (the windows preset) and runs every test under Wine, in a
# private prefix in the build folder (made on the first run, 10 s to 30 s).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset windows
cmake --build --preset windows -j2
ctest --preset windows -j2
