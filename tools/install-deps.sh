#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Morvelant need.
# Idempotent and quiet: it prints nothing when every package is already there.
set -euo pipefail

#   tools/install-deps.sh            what building everything (tests, benchmarks) needs
#   tools/install-deps.sh --run      only what building and running the saver needs
#   tools/install-deps.sh --test     everything, and what the tests run besides the build
#   tools/install-deps.sh --package  what building the Debian package and checking it need
#   tools/install-deps.sh --bench-display  what `make bench-display` needs besides the build
run_packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libpng-dev libpixman-1-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libx11-dev libxext-dev libxrandr-dev
)
# The side-by-side benchmark and its plot only.
bench_packages=(libcairo2-dev gnuplot-nox)
build_packages=("${run_packages[@]}" googletest libgtest-dev libgmock-dev libbenchmark-dev "${bench_packages[@]}")
# The end-to-end tests in a real X server, and the package test (lintian), need these.
# dbus-x11: dbus-launch, which SDL's D-Bus autolaunches without a session bus (a signals case checks it).
test_packages=(python3 xvfb xdotool x11-utils x11-apps imagemagick xscreensaver util-linux lintian clang-format
  x11-xserver-utils x11-xkb-utils dbus-x11)
# The saver on Xvfb beside stock hacks (greynetic, qix: -extra; popsquares, deco).
display_bench_packages=(python3 xvfb libxdamage-dev xscreensaver-data xscreensaver-data-extra)
package_packages=("${run_packages[@]}" dpkg-dev python3 lintian)

# Only `make fuzz` needs these: clang and its libFuzzer runtime.
fuzz_packages=(clang libclang-rt-14-dev)

case "${1:-}" in
  --run) wanted=("${run_packages[@]}") ;;
  --test) wanted=("${build_packages[@]}" "${test_packages[@]}") ;;
  --package) wanted=("${package_packages[@]}") ;;
  --bench-display) wanted=("${build_packages[@]}" "${display_bench_packages[@]}") ;;
  --fuzz) wanted=("${build_packages[@]}" "${fuzz_packages[@]}") ;;
  *) wanted=("${build_packages[@]}") ;;
esac

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

say() { echo "install-deps: $*" >&2; }

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  say "these Debian packages are missing and there is no sudo to install them; as root, run:"
  say "  apt-get install --no-install-recommends ${missing[*]}"
  exit 1
fi

count="${#missing[@]} Debian package"
[ ${#missing[@]} -eq 1 ] || count+=s
say "installing $count: ${missing[*]}"

# Ask for the password once, before apt starts: a refusal here is sudo's
# (a wrong password, no terminal to ask on, a user sudo does not know), and
# stops everything after its first round of prompts.
if [ ${#sudo[@]} -gt 0 ] && ! sudo -n true 2>/dev/null; then
  if ! sudo -v; then
    say "sudo failed (see its message above), so nothing was installed; as root, run:"
    say "  apt-get install --no-install-recommends ${missing[*]}"
    exit 1
  fi
fi

# The log is a file of this user's own: another user's earlier run cannot be in the way.
log=$(mktemp "${TMPDIR:-/tmp}/morvelant-apt.XXXXXX")

# Runs apt-get with its output in the log, and says what it is doing every few seconds.
apt() {
  local started=$SECONDS last=$SECONDS line="(starting)" status
  set +e
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=600 "$@" 2>&1 | {
    while true; do
      if IFS= read -r -t 5 next; then
        printf '%s\n' "$next" >>"$log"
        [ -n "$next" ] && line=$next
      elif [ $? -le 128 ]; then
        [ -n "$next" ] && printf '%s\n' "$next" >>"$log"
        break
      fi
      if [ $((SECONDS - last)) -ge 5 ]; then
        last=$SECONDS
        say "apt-get $1, $((SECONDS - started)) s: ${line:0:100}"
      fi
    done
  }
  status=${PIPESTATUS[0]}
  set -e
  return "$status"
}

if ! apt install -y --no-install-recommends "${missing[@]}"; then
  say "apt-get install failed; updating the package lists and trying again"
  apt update || true
  if ! apt install -y --no-install-recommends "${missing[@]}"; then
    tail -n 15 "$log" >&2
    say "apt-get could not install ${missing[*]}; its whole output is in $log"
    exit 1
  fi
fi
rm -f "$log"
say "done"
