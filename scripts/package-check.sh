#!/usr/bin/env bash
# Checks the Debian package from the build folder (build/, or $BUILD_DIR): builds it,
# installs it, validates its menu entry and AppStream data, starts the installed program
# under a virtual screen in a throwaway home (a first start, and one that moves an older
# installation's settings), then removes it and checks that no file of it is left.
# Installing needs root or sudo; without either the check is skipped with a message. The
# package is never left installed, whatever step fails, and the real home is not touched.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

if [ "$(id -u)" -eq 0 ]; then
  sudo_cmd=()
elif sudo -n true 2>/dev/null; then
  sudo_cmd=(sudo)
else
  echo "package check skipped: installing the package needs root or sudo without a password"
  exit 0
fi
if dpkg-query -W -f='${Status}' velkaro 2>/dev/null | grep -q "install ok installed"; then
  echo "package check skipped: velkaro is installed on this machine already; remove it first"
  exit 0
fi

fail() {
  echo "package check: $*" >&2
  exit 1
}

work="$(mktemp -d "${TMPDIR:-/tmp}/velkaro-package-XXXXXX")"
chmod 755 "$work"  # apt reads the package as its own user
installed=0
xvfb=""
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  if [ "$installed" -eq 1 ]; then
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get remove --purge -y -qq velkaro >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "== building the package"
(cd "$build" && cpack -G DEB -B "$work" >/dev/null)
debs=("$work"/velkaro_*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no velkaro_*.deb"
deb="${debs[0]}"
echo "$(basename "$deb"): Depends: $(dpkg-deb -f "$deb" Depends)"

echo "== installing it"
installed=1
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-remove "$deb" </dev/null >/dev/null
mapfile -t files < <(dpkg -L velkaro | while read -r f; do [ -d "$f" ] || echo "$f"; done)

for f in /usr/bin/velkaro /usr/share/applications/velkaro.desktop \
         /usr/share/icons/hicolor/48x48/apps/velkaro.png /usr/share/man/man6/velkaro.6.gz \
         /usr/share/velkaro/resource/icon.png; do
  [ -e "$f" ] || fail "$f is not installed"
done
metainfo=(/usr/share/metainfo/*.metainfo.xml)
[ -f "${metainfo[0]}" ] || fail "no AppStream metainfo installed"
desktop-file-validate /usr/share/applications/velkaro.desktop || fail "the menu entry is not valid"
appstreamcli validate --no-net "${metainfo[0]}" || fail "the AppStream metainfo is not valid"
grep -qx "Exec=velkaro" /usr/share/applications/velkaro.desktop || fail "the menu entry does not run plain velkaro"
[ "$(man -w velkaro)" = /usr/share/man/man6/velkaro.6.gz ] || fail "man does not find velkaro(6)"
version="$(velkaro --version)"
[ "$version" = "velkaro $(dpkg-deb -f "$deb" Version)" ] || fail "--version says '$version'"

# The installed program on a virtual screen, silent, in a home of its own. `old` seeds the
# place an older installation kept the settings in (tone 500 Hz on its fourth line).
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
display=":$(cat "$work/display")"

run_installed() {
  local home="$1" pid status
  mkdir -p "$home"
  (cd "$home" && exec env -i HOME="$home" PATH=/usr/bin:/bin DISPLAY="$display" SDL_AUDIODRIVER=dummy \
    velkaro 2>"$home/stderr") &
  pid=$!
  for _ in $(seq 200); do [ -s "$home/.config/velkaro/config.dat" ] && break; sleep 0.1; done
  sleep 1  # well into its frames
  kill -TERM "$pid" 2>/dev/null || true
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "the installed program ended with status $status: $(cat "$home/stderr")"
  [ -s "$home/.config/velkaro/config.dat" ] || fail "no ~/.config/velkaro/config.dat: $(cat "$home/stderr")"
}

echo "== starting the installed program"
run_installed "$work/first"
[ -d "$work/first/.local/share/velkaro" ] || fail "no ~/.local/share/velkaro"

old="$work/moved/.local/share/velkaro/config"
mkdir -p "$old"
printf '2\n1.000000\n0\n500\n60\n1.000000\n0\n0\n0\n0\n0\n' >"$old/config.dat"
run_installed "$work/moved"
[ "$(sed -n 4p "$work/moved/.config/velkaro/config.dat")" = 500 ] || fail "the older settings were not moved"
[ ! -e "$old/config.dat" ] || fail "the older settings file is still in its old place"

echo "== removing it"
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get remove --purge -y -qq velkaro >/dev/null
installed=0
for f in "${files[@]}"; do
  [ ! -e "$f" ] || fail "$f is left after removing the package"
done
echo "package check passed (${#files[@]} files installed and removed)"
