#!/usr/bin/env bash
# The command-line updater's run log: a completed and a failed run each
# append one record that jq reads; a simulated run writes to the user's
# data folder only when told to; a log that cannot be written is said and
# leaves the exit status alone; --log and --no-log exclude each other.
#   cli_run_log.sh UPDATER_CLI
set -euo pipefail
updater=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log="$work/logs/runs.jsonl"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$updater" --simulate --log "$log" >/dev/null || fail "completed run exited $?"
status=0
"$updater" --simulate --fault enter:1:error=11 --log="$log" >/dev/null 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "failed run exited $status"

[ "$(wc -l <"$log")" -eq 2 ] || fail "expected two lines: $(cat "$log")"
jq -e -s '
  .[0].result == "completed" and .[0].boot_area_written == true and
  .[0].identity == "6E 00 02 00" and .[0].instance == null and
  .[0].in_port == "ORVANE Vessa Series" and .[0].out_port == "ORVANE Vessa Series" and
  .[0].resends == 0 and .[0].timeouts == 0 and (.[0].duration_ms | type) == "number" and
  (.[0].start | test("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z$")) and
  .[1].result == "Please use the firmware update mode." and .[1].boot_area_written == false
' "$log" >/dev/null || fail "records: $(cat "$log")"

# A simulated unit is no unit on record: nothing in the data folder.
XDG_DATA_HOME="$work/data" "$updater" --simulate --preload >/dev/null
[ ! -e "$work/data" ] || fail "a simulated run wrote to the data folder"

# The run completed; the log's failure is said, not made the run's.
: >"$work/plain"
XDG_DATA_HOME="$work/data" "$updater" --simulate --preload --log "$work/plain/runs.jsonl" \
  >/dev/null 2>"$work/err" || fail "an unwritable log changed the exit status to $?"
grep -q "^vessa-updater-cli: cannot write the run log $work/plain/runs.jsonl: " "$work/err" ||
  fail "no word of the log: $(cat "$work/err")"

status=0
"$updater" --simulate --log "$log" --no-log 2>/dev/null || status=$?
[ "$status" -eq 2 ] || fail "--log with --no-log exited $status"
echo "run log: ok"
