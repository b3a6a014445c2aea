#!/usr/bin/env bash
# tests/fuzz/speed.sh BUILD [SECONDS] [ROUNDS] [TARGET...]: each fuzz target of BUILD
# fuzzes for SECONDS (10) from its seeds alone, ROUNDS (3) times, the targets of a
# round side by side; prints each target's executions a second, the median of the
# rounds and every round's figure. Nothing is kept: each round starts from the
# seeds in a fresh corpus.
set -euo pipefail
build=${1:?usage: speed.sh BUILD [SECONDS] [ROUNDS] [TARGET...]}
seconds=${2:-10}
rounds=${3:-3}
shift $(($# < 3 ? $# : 3))
here=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_profile fuzz_dialog_template fuzz_icon fuzz_module_definition
  fuzz_resource_script fuzz_edit_keys)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for round in $(seq "$rounds"); do
  pids=()
  for target in "${targets[@]}"; do
    mkdir -p "$work/$round/$target"
    "$build/tests/fuzz/$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "$work/$round/$target" "$here/seeds/$target" >"$work/$round/$target.log" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || true; done
done
for target in "${targets[@]}"; do
  figures=()
  for round in $(seq "$rounds"); do
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$round/$target.log" | tail -n 1)
    if [ -z "$runs" ]; then
      echo "speed: $target did not finish round $round:" >&2
      tail -n 20 "$work/$round/$target.log" >&2
      exit 1
    fi
    figures+=($((runs / seconds)))
  done
  median=$(printf '%s\n' "${figures[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  printf '%-24s %10s exec/s  (rounds: %s)\n' "$target" "$median" "${figures[*]}"
done
