#!/usr/bin/env bash
# vessa-updater-cli --all against three vessa-unit-sim processes on a JACK
# server of their own, one of them refusing every erase: the other two are
# updated and verified, the summary names each, every run is on record, and
# the exit status says not all completed. Exits 77 (skipped) when no JACK
# server can be started here.
#   all_units_jack.sh UNIT_SIM UPDATER_CLI JACK_SERVER_SCRIPT
set -euo pipefail
unit_sim=$1
updater=$2
jack_server=$3
work=$(mktemp -d)
sims=()
server=""
cleanup() {
  for pid in "${sims[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  [ -n "$server" ] && "$jack_server" stop "$server"
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

command -v jackd >/dev/null || { echo "skipped: jackd is not installed"; exit 77; }
servers=$("$jack_server" start) || { echo "skipped: no JACK server could be started"; exit 77; }
eval "$servers"
server=$JACK_SERVER_PID
export JACK_DEFAULT_SERVER

start_sim() {  # NAME OUTPUT [OPTIONS...]
  local name=$1 output=$2
  shift 2
  "$unit_sim" --name "$name" "$@" >"$output" 2>&1 &
  sims+=($!)
}
start_sim "ORVANE Vessa Series" "$work/sim1" --preload --verify
start_sim "ORVANE Vessa Series (2)" "$work/sim2" --fault erase:1-7:error=5
start_sim "USB Audio Device (3)" "$work/sim3" --verify
for output in "$work/sim1" "$work/sim2" "$work/sim3"; do
  for _ in $(seq 100); do grep -q serving "$output" && break; sleep 0.1; done
  grep -q serving "$output" || fail "a simulator did not start: $(cat "$output")"
done

# The numbers are taken in a lock folder of the test's own.
mkdir "$work/locks"
status=0
XDG_RUNTIME_DIR="$work/locks" "$updater" --all --log "$work/runs.jsonl" >"$work/out" 2>&1 ||
  status=$?
cat "$work/out"
[ "$status" -eq 8 ] || fail "--all exited $status"
grep -Eq '^ORVANE Vessa Series +completed +[0-9.]+ s$' "$work/out" || fail "unit 1 not completed"
grep -Eq '^ORVANE Vessa Series \(2\) +Transfer error occurred\. ' "$work/out" ||
  fail "unit 2 not failed"
grep -Eq '^USB Audio Device \(3\) +completed ' "$work/out" || fail "unit 3 not completed"
jq -e -s 'length == 3 and (map(.instance) | sort) == [1, 2, 3] and
          (map(select(.result == "completed")) | length) == 2' "$work/runs.jsonl" >/dev/null ||
  fail "records: $(cat "$work/runs.jsonl")"

for index in 0 2; do
  kill -TERM "${sims[$index]}"
  wait "${sims[$index]}" || fail "simulator $((index + 1)) ended with $?"
done
grep -q "flash verified" "$work/sim1" "$work/sim3" || fail "flash not verified"
echo "--all over JACK: ok"
