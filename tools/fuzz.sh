#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target on its seed corpus for
# SECONDS seconds each (default 15: about a minute for four targets).
#   tools/fuzz.sh [SECONDS]
# What the fuzzer adds to a corpus, its logs and any crash input go to a
# scratch folder (VESSA_FUZZ_SCRATCH, or a new one under TMPDIR), never into
# the repository. Fails when a target fails; the scratch folder is then kept.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-15}

tools/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

scratch=${VESSA_FUZZ_SCRATCH:-$(mktemp -d "${TMPDIR:-/tmp}/vessa-fuzz.XXXXXX")}
failed=()
# Each line: a target's name and its program, written by fuzz/CMakeLists.txt.
while read -r name program; do
  corpus=$scratch/corpus/$name
  artifacts=$scratch/artifacts/$name
  log=$scratch/$name.log
  mkdir -p "$corpus" "$artifacts"
  # New inputs land in the first folder; the seeds are only read.
  folders=("$corpus")
  [ -d "fuzz/corpus/$name" ] && folders+=("fuzz/corpus/$name")
  if "$program" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "${folders[@]}" >"$log" 2>&1 </dev/null; then
    result=passed
  else
    result=FAILED
    failed+=("$name")
    tail -n 60 "$log"
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  echo "fuzz $name: $result, ${runs:-?} runs, ${rate:-?}/s"
done <build/fuzz/fuzz/fuzz_targets.txt

if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed: ${failed[*]}; inputs and logs in $scratch"
  exit 1
fi
[ -n "${VESSA_FUZZ_SCRATCH:-}" ] || rm -rf "$scratch"
