#!/usr/bin/env bash
# Several Windows processes appending to one run log at once, under Wine:
# every record arrives once, on a whole line of its own (LockFileEx and
# appending writes), and the command-line updater's simulated run with
# --log leaves its record there too.
#   run_log_appends.sh EMULATOR... -- RUN_LOG_WRITER UPDATER_CLI
set -euo pipefail
emulator=()
while [ "$1" != "--" ]; do emulator+=("$1"); shift; done
shift
writer=$1
updater=$2
readonly writers=6
readonly records=40
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

pids=()
for n in $(seq 0 $((writers - 1))); do
  "${emulator[@]}" "$writer" runs.jsonl "$n" "$records" & pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || fail "a writer ended with $?"; done
[ "$(wc -l <runs.jsonl)" -eq $((writers * records)) ] || fail "$(wc -l <runs.jsonl) lines"
jq -e -s --argjson writers "$writers" --argjson records "$records" '
  length == $writers * $records and
  (group_by(.resends) | length) == $writers and
  all(group_by(.resends)[]; (map(.result) | unique | length) == $records)
' runs.jsonl >/dev/null || fail "records torn, lost or repeated"

"${emulator[@]}" "$updater" --simulate --preload --log "logs\\runs.jsonl" >/dev/null ||
  fail "the simulated update ended with $?"
jq -e 'select(.result == "completed" and .instance == null)' logs/runs.jsonl >/dev/null ||
  fail "no record of the simulated run: $(cat logs/runs.jsonl)"
echo "run log under Windows: ok"
