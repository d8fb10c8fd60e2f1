#!/usr/bin/env bash
# Takes docs/bench-20-windows.png: a bench of twenty units on one screen.
# Twenty vessa-unit-sim processes on a private JACK server, each named for
# one instance number and working as long as a real unit; twenty copies of
# vessa-updater under a virtual X server, each preselecting its unit and
# opening at its number's place; Execute pressed in each, and the screen
# photographed mid-run.
# Needs Xvfb, xdotool and ImageMagick's import (not needed by the tests, so
# tools/install-deps.sh leaves them out).
# Usage: tools/bench-picture.sh [build folder]   (default: build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
readonly copies=20
# Five columns and four rows of the 418 x 282 dialog fit without overlap.
readonly screen=2100x1140
readonly display=":$((100 + RANDOM % 800))"
# Into the long image write, with every unit at its own step.
readonly seconds_into_runs=24
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "bench-picture.sh: $tool is needed" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
server=""
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "$server" ] && tools/jack-server.sh stop "$server"
  rm -rf "$work"
}
trap cleanup EXIT

name_of() { if [ "$1" -eq 1 ]; then echo "ORVANE Vessa Series"; else echo "ORVANE Vessa Series ($1)"; fi; }

eval "$(tools/jack-server.sh start)"
server=$JACK_SERVER_PID
export JACK_DEFAULT_SERVER
for n in $(seq "$copies"); do
  "$build/tools/unit_sim/vessa-unit-sim" --name "$(name_of "$n")" --service-time realistic \
    >"$work/sim$n" 2>&1 &
  pids+=($!)
done
for n in $(seq "$copies"); do
  until grep -q serving "$work/sim$n"; do sleep 0.2; done
done

Xvfb "$display" -screen 0 "${screen}x24" -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
until xdotool getdisplaygeometry >/dev/null 2>&1; do sleep 0.2; done

# Numbers from a lock folder of this bench's own, taken in order: each copy
# is started once the one before shows its window. The log goes nowhere.
mkdir -p "$work/locks" "$work/data"
windows=()
for n in $(seq "$copies"); do
  XDG_RUNTIME_DIR="$work/locks" XDG_DATA_HOME="$work/data" "$build/app/vessa-updater" \
    >/dev/null 2>&1 &
  pids+=($!)
  title="ORVANE Rk5 System v2.00 Updater"
  [ "$n" -gt 1 ] && title="$title ($n)"
  pattern=${title//(/\\(}
  pattern="^${pattern//)/\\)}\$"
  until window=$(xdotool search --name "$pattern" 2>/dev/null | grep -m1 .); do sleep 0.2; done
  windows+=("$window")
done

# Execute sits at 119,138 (50 x 16) of the 239 x 161 dialog units.
for window in "${windows[@]}"; do
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove --window "$window" $((WIDTH * 144 / 239)) $((HEIGHT * 146 / 161)) click 1
done
sleep "$seconds_into_runs"
import -window root docs/bench-20-windows.png
echo "docs/bench-20-windows.png: $(identify -format '%wx%h' docs/bench-20-windows.png)"
