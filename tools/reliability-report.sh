#!/usr/bin/env bash
# Regenerates the README's Reliability table from a fresh run of the tests that
# establish it. Builds what it needs (make build, make asan, make fuzz).
#
#   tools/reliability-report.sh            the CI-sized figures, fuzzing FUZZ_SECONDS (60) per target
#   tools/reliability-report.sh --long     also `make soak` (24 virtual hours; about 20 minutes)
#
# Only the text between the two reliability markers of README.md changes.
set -euo pipefail
cd "$(dirname "$0")/.."
long=false
[ "${1:-}" = "--long" ] && long=true
fuzz_seconds=${FUZZ_SECONDS:-60}
build=${BUILD:-build}
asan=${ASAN_BUILD:-build-asan}
fuzz=${FUZZ_BUILD:-build-fuzz}

make --no-print-directory build asan >/dev/null
now() { date +%s.%N; }
# The long soak runs beside everything else (it uses one core).
if $long; then
  long_log=$(mktemp)
  long_start=$(date +%s.%N)
  make --no-print-directory soak >"$long_log" &
  long_pid=$!
fi
elapsed() { awk -v from="$1" -v to="$(now)" 'BEGIN { printf "%.1f", to - from }'; }

# One figure line of a test's output ("figure: ...").
figure() { sed -n 's/^figure: //p' | tail -n 1; }

start=$(now)
kills=$("$asan/tests/reliability/reliability_tests" --gtest_filter='SettingsSave.SurvivesSigkillAtRandomMoments' | figure)
kills_time=$(elapsed "$start")
refused=$("$asan/tests/reliability/reliability_tests" --gtest_filter='SettingsSave.File*:SettingsSave.Full*' 2>&1)
refused_text="RLIMIT_FSIZE (EFBIG, and SIGXFSZ's kill) and a full 64 KiB tmpfs: old file whole, the reason named, no temporary file"
if grep -q "no mount namespace" <<<"$refused"; then
  refused_text="RLIMIT_FSIZE (EFBIG, and SIGXFSZ's kill): old file whole, the reason named; the full tmpfs was skipped (no mount namespace)"
fi
races=$("$asan/tests/reliability/reliability_tests" --gtest_filter='StartRace.*' | figure)

start=$(now)
soak=$("$asan/tests/reliability/morvelant-soak" --hours 1 --delay 50 --size 640x480)
soak_time=$(elapsed "$start")
soak_steps=$(echo "$soak" | sed -n 's/.*: \([0-9]*\) steps.*/\1/p')


make --no-print-directory fuzz FUZZ_SECONDS="$fuzz_seconds" >/dev/null

long_row="| 24 virtual hours at delay 0, 160 x 120 (\`make soak\`) | not run by this report; \`tools/reliability-report.sh --long\` runs it | |"
if $long; then
  wait "$long_pid"
  long_steps=$(sed -n 's/.*: \([0-9]*\) steps.*/\1/p' "$long_log")
  long_row="| 24 virtual hours at delay 0, 160 x 120 (\`make soak\`, normal build) | counts flat every virtual minute and back at the end; cursor count back | $long_steps steps in $(elapsed "$long_start") s |"
  rm -f "$long_log"
fi
fuzz_rows=""
while read -r target runs seconds; do
  fuzz_rows+="| fuzz target \`$target\` (libFuzzer, ASan + UBSan) | no crash, leak or broken invariant from its seeds on | $runs executions in $seconds s |"$'\n'
done <"$fuzz/fuzz-figures.txt"

table=$(cat <<TABLE
| What | Established | Figures |
|---|---|---|
| Settings saves killed with SIGKILL at random moments (ASan build) | control.ini old or new whole every time, other sections intact, no temporary file after the next save | $kills; $kills_time s |
| Saves the disk refuses | $refused_text | |
| Starts raced (instance lock, no XDG_RUNTIME_DIR) | exactly one holder, every other start sees it taken | $races |
| 1 virtual hour at delay 50, 640 x 480 (ASan build, CI) | GDI objects, DCs, windows, timers flat every virtual minute and back at the end; cursor count back | $soak_steps steps in $soak_time s |
$long_row
${fuzz_rows%$'\n'}
TABLE
)

python3 - "$table" <<'PY'
import sys
begin, end = "<!-- reliability-table:begin -->", "<!-- reliability-table:end -->"
text = open("README.md").read()
head, rest = text.split(begin)
_, tail = rest.split(end)
open("README.md", "w").write(head + begin + "\n" + sys.argv[1] + "\n" + end + tail)
PY
echo "README.md: Reliability table regenerated"
