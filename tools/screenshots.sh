#!/usr/bin/env bash
# Saves pictures of the dialog (Ready, Running, Completed) and the About box
# into docs/, from a run against the built-in virtual unit under a virtual X
# server. Usage: tools/screenshots.sh [build folder]   (default: build/default)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/default}"

cmake --build "$build" --target vessa-updater-tour
xvfb-run -a -s "-screen 0 1024x768x24" "$build/app/vessa-updater-tour" "$PWD/docs"
ls -l docs/*.png
