#!/usr/bin/env bash
# tests/fuzz/run.sh BUILD SECONDS: for each fuzz target of BUILD (see `make fuzz`),
# replays every seed of tests/fuzz/seeds/<target> once (a seed that fails fails
# the run), then fuzzes for SECONDS from the seeds and the corpus kept in
# BUILD/fuzz-corpus. A crash fails the run and leaves its input in
# BUILD/fuzz-artifacts. The executions per target go to BUILD/fuzz-figures.txt
# ("target executions seconds" a line).
#
#   FUZZ_PARALLEL=1   every target fuzzes at once, each on a core of its own
#   FUZZ_CORPUS=DIR   the kept corpus in DIR/<target> instead (a campaign of its own)
#   FUZZ_FIGURES=FILE the figures there instead, and the logs beside it in fuzz-logs
set -euo pipefail
build=${1:?usage: run.sh BUILD SECONDS}
seconds=${2:?usage: run.sh BUILD SECONDS}
here=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
targets=(fuzz_profile fuzz_dialog_template fuzz_icon fuzz_module_definition fuzz_resource_script fuzz_edit_keys)
corpus_root=${FUZZ_CORPUS:-$build/fuzz-corpus}
figures=${FUZZ_FIGURES:-$build/fuzz-figures.txt}
logs=$(dirname "$figures")/fuzz-logs

# One target: its seeds, then the fuzzing; its figure line in $log.figure.
fuzz_one() {
  local target=$1
  local bin=$build/tests/fuzz/$target
  local seeds=$here/seeds/$target
  local corpus=$corpus_root/$target
  local artifacts=$build/fuzz-artifacts/$target
  local log=$logs/$target.log
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  rm -f "$log.figure"

  if ! "$bin" -artifact_prefix="$artifacts/" "$seeds"/* >"$log" 2>&1; then
    echo "fuzz: $target fails on a seed input; see $log" >&2
    tail -n 30 "$log" >&2
    return 1
  fi
  if ! "$bin" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "$corpus" "$seeds" >"$log" 2>&1; then
    echo "fuzz: $target found a failure; see $log and $artifacts" >&2
    tail -n 40 "$log" >&2
    return 1
  fi
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  echo "$target $runs $seconds" >"$log.figure"
  printf 'fuzz: %-24s %10s executions in %s s, %s seeds, corpus %s\n' "$target" "$runs" "$seconds" \
    "$(ls "$seeds" | wc -l)" "$(ls "$corpus" | wc -l)"
}

failed=0
if [ "${FUZZ_PARALLEL:-0}" = 1 ]; then
  pids=()
  for target in "${targets[@]}"; do
    fuzz_one "$target" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
else
  for target in "${targets[@]}"; do fuzz_one "$target" || { failed=1; break; }; done
fi
[ "$failed" = 0 ] || exit 1
for target in "${targets[@]}"; do cat "$logs/$target.log.figure"; done >"$figures"
