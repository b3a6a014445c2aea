#!/usr/bin/env bash
# Regenerates the README's Reliability table from a fresh run of the tests that
# establish it. Builds what it needs (make build, make asan, make fuzz).
#
#   tools/reliability-report.sh            the CI-sized figures, fuzzing FUZZ_SECONDS (8, as CI) per
#                                          target, and a campaign of FUZZ_CAMPAIGN_SECONDS (600) per
#                                          target from the seeds, every target at once, beside the rest
#   tools/reliability-report.sh --long     also `make soak` (24 virtual hours; about 20 minutes)
#
# Only the text between the two reliability markers of README.md changes.
set -euo pipefail
cd "$(dirname "$0")/.."
long=false
[ "${1:-}" = "--long" ] && long=true
fuzz_seconds=${FUZZ_SECONDS:-8}
campaign_seconds=${FUZZ_CAMPAIGN_SECONDS:-600}
build=${BUILD:-build}
asan=${ASAN_BUILD:-build-asan}
fuzz=${FUZZ_BUILD:-build-fuzz}

make --no-print-directory build asan "$fuzz/build.ninja" FUZZ_BUILD="$fuzz" >/dev/null
cmake --build "$fuzz" --target fuzz-targets >/dev/null
now() { date +%s.%N; }
# The campaign starts from the seeds alone, in a corpus of its own, and runs beside
# everything else (a core a target).
campaign=$(mktemp -d)
FUZZ_PARALLEL=1 FUZZ_CORPUS="$campaign/corpus" FUZZ_FIGURES="$campaign/figures.txt" \
  tests/fuzz/run.sh "$fuzz" "$campaign_seconds" >"$campaign/log" 2>&1 &
campaign_pid=$!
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


# As on CI's clean clone: from the seeds, no corpus kept from earlier runs.
FUZZ_CORPUS="$campaign/ci-corpus" make --no-print-directory fuzz FUZZ_BUILD="$fuzz" FUZZ_SECONDS="$fuzz_seconds" >/dev/null
if ! wait "$campaign_pid"; then
  echo "reliability-report: the fuzz campaign failed:" >&2
  cat "$campaign/log" >&2
  exit 1
fi

long_row="| 24 virtual hours at delay 0, 160 x 120 (\`make soak\`) | not run by this report; \`tools/reliability-report.sh --long\` runs it | |"
if $long; then
  wait "$long_pid"
  long_steps=$(sed -n 's/.*: \([0-9]*\) steps.*/\1/p' "$long_log")
  long_row="| 24 virtual hours at delay 0, 160 x 120 (\`make soak\`, normal build) | counts flat every virtual minute and back at the end; cursor count back | $long_steps steps in $(elapsed "$long_start") s |"
  rm -f "$long_log"
fi
fuzz_rows=""
# A target's figure: its executions, their time and their rate.
executions() { awk -v target="$1" '$1 == target { printf "%d executions in %d s (%d a second)", $2, $3, $2 / $3 }' "$2"; }
while read -r target _; do
  fuzz_rows+="| fuzz target \`$target\` (libFuzzer, ASan + UBSan) | no crash, leak or broken invariant from its seeds on | CI's run: $(executions "$target" "$fuzz/fuzz-figures.txt"); campaign, all six at once from the seeds: $(executions "$target" "$campaign/figures.txt") |"$'\n'
done <"$fuzz/fuzz-figures.txt"
rm -rf "$campaign"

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
