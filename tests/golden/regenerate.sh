#!/usr/bin/env bash
# Prints the saver's golden canvas hash for the parameters in saver.txt, from a
# build of the current code, and writes it back. Run after an intended change to
# what the saver draws, look at the new canvas, and commit.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
params=$(cut -d' ' -f1-5 "$here/saver.txt")
line=$(MORVELANT_PRINT_GOLDEN=1 "$build/tests/shell/saver_tests" --gtest_filter='SaverGolden.*' | sed -n 's/^golden: //p')
[ -n "$line" ] || { echo "regenerate.sh: no hash printed" >&2; exit 1; }
echo "$line" > "$here/saver.txt"
echo "saver.txt: $line (was: $params)"
