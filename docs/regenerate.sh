#!/usr/bin/env bash
# Draws the README's pictures again with morvelant-record, each from a named seed
# on the headless host's virtual clock, so the same command always draws the same
# picture. Each morvelant-record line below is also the caption of its picture in
# README.md (the pictures test runs the captions and compares the pixels).
#   docs/regenerate.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
if [ ! -f "$build/build.ninja" ]; then
  echo "regenerate: $build is not a configured build folder; run make build first" >&2
  exit 1
fi
cmake --build "$build" --target morvelant-record >/dev/null
PATH="$(cd "$build" && pwd)/tools/record:$PATH"

morvelant-record --seed 5 --size 960x540 --seconds 30 --delay 50 --out docs/saver.png
morvelant-record --dialog docs/dialog.png
morvelant-record --dpi 192 --dialog docs/dialog-192dpi.png
