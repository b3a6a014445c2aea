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
  libx11-dev libxext-dev
)
# The side-by-side benchmark and its plot only.
bench_packages=(libcairo2-dev gnuplot-nox)
build_packages=("${run_packages[@]}" googletest libgtest-dev libgmock-dev libbenchmark-dev "${bench_packages[@]}")
# The end-to-end tests in a real X server, and the package test (lintian), need these.
test_packages=(python3 xvfb xdotool x11-utils x11-apps imagemagick xscreensaver util-linux lintian clang-format
  x11-xserver-utils x11-xkb-utils)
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

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "install-deps: these Debian packages are missing and there is no sudo to install them: ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >/tmp/morvelant-apt.log 2>&1; then
  "${sudo[@]}" apt-get update -q >/tmp/morvelant-apt-update.log 2>&1 || true
  if ! "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >/tmp/morvelant-apt.log 2>&1; then
    echo "install-deps: apt-get could not install ${missing[*]}; see /tmp/morvelant-apt.log" >&2
    exit 1
  fi
fi
