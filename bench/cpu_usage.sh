#!/usr/bin/env bash
# CPU use and drawing speed of the real saver on the SDL host, under Xvfb.
#
#   bench/cpu_usage.sh [BUILD_DIR]        (default: build; use a build without sanitizers)
#
# A measurement, not a test: it prints what it found beside the goals and exits 0
# whatever the numbers (1 only when it could not measure).
#
# 1. Idle: delay 1500, 1920 x 1080, user+system CPU time over wall time for
#    CPU_SECONDS (default 60). Goal: at most 1 % of one core.
# 2. Speed: delay 0, 1920 x 1080, drawing steps a second over STEP_SECONDS
#    (default 10), the median of RUNS (default 3) runs. A step ends in one present,
#    counted by a preloaded shim around SDL_UpdateWindowSurfaceRects. Goal: at
#    least 900 (the 1 ms tick allows 1000).
#    Anchor, in the same runs: the same saver with the shim dropping every upload
#    (nothing reaches the X server), so the ratio is what the upload costs.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
saver="$build/shell/morvelant"
cpu_seconds=${CPU_SECONDS:-60}
step_seconds=${STEP_SECONDS:-10}
runs=${RUNS:-3}
[ -x "$saver" ] || { echo "cpu_usage: $saver is not built" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "cpu_usage: Xvfb is not installed" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
saver_pid=""
cleanup() {
  [ -n "$saver_pid" ] && kill "$saver_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cc -O2 -shared -fPIC -o "$work/present_counter.so" "$here/cpu/present_counter.c" -ldl

exec 3< <(Xvfb -displayfd 1 -noreset -nolisten tcp -screen 0 1920x1080x24 2>/dev/null & echo "pid $!")
number=""
for _ in 1 2; do
  read -r line <&3
  case $line in pid\ *) xvfb_pid=${line#pid } ;; *) number=$line ;; esac
done
export DISPLAY=":$number"
unset WAYLAND_DISPLAY XSCREENSAVER_WINDOW
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/morvelant"

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# run DELAY SECONDS: prints "cpu_percent presents present_span"
run() {
  printf '[Morvelant]\nDelay=%s\n' "$1" > "$XDG_CONFIG_HOME/morvelant/control.ini"
  PRESENT_COUNTER_OUT="$work/presents" LD_PRELOAD="$work/present_counter.so" "$saver" &
  saver_pid=$!
  sleep 2  # start-up is not idling
  local t0 c0 t1 c1
  t0=$(date +%s.%N); c0=$(cpu_ticks "$saver_pid")
  sleep "$2"
  t1=$(date +%s.%N); c1=$(cpu_ticks "$saver_pid")
  kill -TERM "$saver_pid"
  wait "$saver_pid" || { echo "cpu_usage: the saver ended with status $?" >&2; exit 1; }
  saver_pid=""
  awk -v c="$((c1 - c0))" -v hz="$ticks" -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.3f ", 100 * c / hz / (t1 - t0) }'
  cat "$work/presents"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
steps_of() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.0f\n", (s > 0) ? n / s : 0 }'; }

read -r idle_cpu _ _ < <(run 1500 "$cpu_seconds")
speeds=() anchors=() cpus=()
for _ in $(seq "$runs"); do
  read -r cpu presents span < <(run 0 "$step_seconds")
  speeds+=("$(steps_of "$presents" "$span")")
  cpus+=("$cpu")
  read -r _ presents span < <(PRESENT_COUNTER_SKIP=1 run 0 "$step_seconds")
  anchors+=("$(steps_of "$presents" "$span")")
done
steps=$(printf '%s\n' "${speeds[@]}" | median)
anchor=$(printf '%s\n' "${anchors[@]}" | median)
fast_cpu=$(printf '%s\n' "${cpus[@]}" | median)

echo "idle (delay 1500, 1920x1080, ${cpu_seconds} s): ${idle_cpu} % of one core (goal: at most 1 %)"
echo "speed (delay 0, 1920x1080, median of ${runs} x ${step_seconds} s): ${steps} steps a second at ${fast_cpu} % of one core (goal: at least 900)"
echo "  runs: ${speeds[*]}"
echo "anchor (the same, no upload to the X server): ${anchor} steps a second; runs: ${anchors[*]}"
awk -v s="$steps" -v a="$anchor" 'BEGIN { if (a > 0) printf "  ratio to the anchor: %.3f\n", s / a }'
awk -v c="$idle_cpu" 'BEGIN { exit !(c <= 1) }' && echo "idle goal met" || echo "idle goal NOT met"
[ "$steps" -ge 900 ] && echo "speed goal met" || echo "speed goal NOT met"
