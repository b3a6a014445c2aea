#!/usr/bin/env bash
# tests/fuzz/run.sh BUILD SECONDS: for each fuzz target of BUILD (see `make fuzz`),
# replays every seed of tests/fuzz/seeds/<target> once (a seed that fails fails
# the run), then fuzzes for SECONDS from the seeds and the corpus kept in
# BUILD/fuzz-corpus. A crash fails the run and leaves its input in
# BUILD/fuzz-artifacts. The executions per target go to BUILD/fuzz-figures.txt.
set -euo pipefail
build=${1:?usage: run.sh BUILD SECONDS}
seconds=${2:?usage: run.sh BUILD SECONDS}
here=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
targets=(fuzz_profile fuzz_dialog_template fuzz_icon fuzz_module_definition fuzz_resource_script fuzz_edit_keys)

figures=$build/fuzz-figures.txt
: >"$figures"
for target in "${targets[@]}"; do
  bin=$build/tests/fuzz/$target
  seeds=$here/seeds/$target
  corpus=$build/fuzz-corpus/$target
  artifacts=$build/fuzz-artifacts/$target
  log=$build/fuzz-logs/$target.log
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"

  if ! "$bin" -artifact_prefix="$artifacts/" "$seeds"/* >"$log" 2>&1; then
    echo "fuzz: $target fails on a seed input; see $log" >&2
    tail -n 30 "$log" >&2
    exit 1
  fi
  if ! "$bin" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "$corpus" "$seeds" >"$log" 2>&1; then
    echo "fuzz: $target found a failure; see $log and $artifacts" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  echo "$target $runs $seconds" >>"$figures"
  printf 'fuzz: %-24s %10s executions in %s s, %s seeds, corpus %s\n' "$target" "$runs" "$seconds" \
    "$(ls "$seeds" | wc -l)" "$(ls "$corpus" | wc -l)"
done
