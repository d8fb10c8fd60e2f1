#!/usr/bin/env bash
# What idle copies of the dialog cost: N copies under a virtual X server,
# left alone after they have started; their total CPU time over a window
# read from /proc, and the resident memory of one (the first), with and
# without a JACK server running.
#
#   bench/idle.sh [UPDATER] [SECONDS]
#       UPDATER defaults to build/release/app/vessa-updater, SECONDS to 30.
#       Prints one line per case: copies, JACK server, total CPU in % of one
#       core, resident memory of the first copy in MB.
#   IDLE_COPIES="1 20" and IDLE_JACK="no yes" choose the cases.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
updater=$(realpath "${1:-$here/build/release/app/vessa-updater}")
window=${2:-30}
copies_list=${IDLE_COPIES:-1 20}
jack_list=${IDLE_JACK:-no yes}
readonly settle_s=5
ticks_per_s=$(getconf CLK_TCK)

[ -x "$updater" ] || { echo "idle.sh: no updater at $updater" >&2; exit 2; }

work=$(mktemp -d)
pids=()
xvfb_pid=""
jack_pid=""
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -z "$jack_pid" ] || "$here/tools/jack-server.sh" stop "$jack_pid"
  [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and tells it.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "idle.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
export QT_QPA_PLATFORM=xcb
# Instance locks of this run only, so copies running elsewhere do not count.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

cpu_ticks() {  # utime + stime of a process, in clock ticks
  awk '{print $14 + $15}' "/proc/$1/stat"
}

run_case() {
  local copies=$1 with_jack=$2
  unset JACK_DEFAULT_SERVER
  if [ "$with_jack" = yes ]; then
    eval "$("$here/tools/jack-server.sh" start)"
    export JACK_DEFAULT_SERVER
    jack_pid=$JACK_SERVER_PID
  fi
  pids=()
  for _ in $(seq "$copies"); do
    "$updater" >/dev/null 2>&1 &
    pids+=($!)
    # One at a time, so each takes the next instance number.
    sleep 0.3
  done
  sleep "$settle_s"
  local start=0 end=0 pid
  for pid in "${pids[@]}"; do start=$((start + $(cpu_ticks "$pid"))); done
  sleep "$window"
  for pid in "${pids[@]}"; do end=$((end + $(cpu_ticks "$pid"))); done
  local rss_kb
  rss_kb=$(awk '/^VmRSS:/{print $2}' "/proc/${pids[0]}/status")
  awk -v c="$copies" -v j="$with_jack" -v t=$((end - start)) -v hz="$ticks_per_s" \
      -v w="$window" -v r="$rss_kb" \
      'BEGIN { printf "copies %2d  jack %-3s  total CPU %6.2f %% of one core  RSS of one %5.1f MB\n",
               c, j, 100 * t / hz / w, r / 1024 }'
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pids=()
  if [ -n "$jack_pid" ]; then
    "$here/tools/jack-server.sh" stop "$jack_pid"
    jack_pid=""
  fi
}

for with_jack in $jack_list; do
  for copies in $copies_list; do
    run_case "$copies" "$with_jack"
  done
done
