#!/usr/bin/env bash
# Installs what is missing through apt-get:
#   setup.sh run    what building and running the program need;
#   setup.sh test   that, and what the tests, the benchmarks and the package check need.
# Quick when everything is there already. Installing needs root, or sudo.
#
# It never removes a package, and so never replaces the desktop's sound server: apt runs
# with --no-remove, and a package that could only come in by removing another (pulseaudio
# beside PipeWire's pipewire-pulse, say) is left out with one line saying so. The tests that
# need it then skip, saying why.
set -euo pipefail

run_packages=(
  build-essential cmake pkg-config gettext
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libx11-dev libfontconfig-dev libsqlite3-dev
  fontconfig fonts-noto-cjk
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  python3 xvfb xdotool x11-utils openbox imagemagick sox pulseaudio pulseaudio-utils
  libxtst-dev dpkg-dev file desktop-file-utils appstream man-db
)

case "${1:-}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
((${#missing[@]})) || exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
apt_install=(apt-get install -y -qq --no-install-recommends --no-remove)

# What apt would remove to install the given packages, one name a line. Even simulated it
# runs with --no-remove: apt then lists what it would remove and refuses.
removals() {
  apt-get -s install --no-install-recommends --no-remove "$@" 2>/dev/null |
    awk '/^The following packages will be REMOVED:/ { listing = 1; next }
         listing && /^ / { for (i = 1; i <= NF; i++) print $i; next }
         { listing = 0 }'
}

echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
if [ -n "$(removals "${missing[@]}")" ]; then
  kept=()
  for p in "${missing[@]}"; do
    gone="$(removals "$p" | paste -sd ',' | sed 's/,/, /g')"
    if [ -n "$gone" ]; then
      echo "Leaving out $p: installing it would remove $gone, and set-up never removes anything"
    else
      kept+=("$p")
    fi
  done
  missing=("${kept[@]}")
fi
((${#missing[@]})) || exit 0
"${sudo_cmd[@]}" "${apt_install[@]}" "${missing[@]}" </dev/null
