#!/usr/bin/env bash
# `make run`: the saver full screen when there is a display (a key or a mouse
# movement ends it); without one, 30 seconds of it on the headless host, as a PNG.
#   tools/run-saver.sh BUILD_DIR
set -euo pipefail

build=${1:?usage: tools/run-saver.sh BUILD_DIR}
build=$(cd "$build" && pwd)

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "morvelant: full screen; press a key or move the mouse to end it." >&2
  exec "$build/shell/morvelant"
fi

out="$build/morvelant-30s.png"
echo "morvelant: no display; recording 30 seconds on the headless host." >&2
"$build/tools/record/morvelant-record" --seconds 30 --out "$out"
echo "$out"
