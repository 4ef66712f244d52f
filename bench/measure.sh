#!/usr/bin/env bash
# Side-by-side measurement of Velkaro and Debian's xcwcp on one private set-up: Xvfb and
# a PulseAudio server of our own with a null sink. For each program: launch to window
# mapped (median of 5), idle CPU over 10 s, key-to-tone and release-to-silence over 30
# presses (Z for us, Space in xcwcp's "Receive Keyed CW" mode) and peak resident memory.
# Then ours alone: launch to the first frame and the peak resident memory after start and
# 20 presses of Z through xdotool, the first tone after 10 s of silence (QUIET_PRESSES
# presses, default 6), and the demo's marks and gaps recorded from the null sink at 60,
# 150 and 300 chars/min.
# Run on demand, never by the tests:   bench/measure.sh [build folder, default build/] [start]
# With "start" it measures only the first frame and the memory (no xcwcp, no sound check).
# It installs what it needs (as root, through apt-get) and builds its tools with cc.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
presses="${PRESSES:-30}"
only="${2:-}"

needs=(pulseaudio pulseaudio-utils libpulse-dev libx11-dev libxtst-dev xvfb xdotool python3)
[[ "$only" == start ]] || needs+=(xcwcp)
missing=()
for p in "${needs[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null ||
    { apt-get update >/dev/null && apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null; }
fi
[[ -x "$build/velkaro" ]] || { echo "measure: no $build/velkaro; build first" >&2; exit 1; }

tmp="$(mktemp -d /tmp/velkaro-measure-XXXXXX)"
started=()
cleanup() {
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

cc -O2 -Wall -o "$tmp/keytone" "$root/bench/tools/keytone.c" -lX11 -lXtst -lpulse-simple -lpulse -lpthread
cc -O2 -Wall -o "$tmp/launchmap" "$root/bench/tools/launchmap.c" -lX11

# Private homes: neither program nor the sound server reads or writes the user's settings.
export HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" XDG_CONFIG_HOME="$tmp/home/.config"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

display=90
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
started+=($!)
export DISPLAY=":$display"

pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
  -L "module-native-protocol-unix socket=$tmp/pulse.sock auth-anonymous=1" \
  -L "module-null-sink sink_name=null" >"$tmp/pulse.log" 2>&1 &
started+=($!)
export PULSE_SERVER="unix:$tmp/pulse.sock"
for _ in $(seq 100); do
  [[ -S "$tmp/pulse.sock" && -e /tmp/.X11-unix/X$display ]] && break
  sleep 0.1
done
pactl set-default-sink null

# Our program runs in a folder of its own with the build's pictures and samples.
work="$tmp/velkaro"
mkdir -p "$work/config"
ln -s "$build/resource" "$work/resource"
ln -s "$build/sound" "$work/sound"

median() { sort -n | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Ends a program and waits until it is gone: it saves its settings on the way out, which
# must not land on the next run's config.dat.
end_program() {
  kill "$1" 2>/dev/null || true
  for _ in $(seq 100); do [[ -e "/proc/$1" ]] || return 0; sleep 0.05; done
}

# xcwcp: choose "Receive Keyed CW" (the last mode; Alt+M focuses the mode list), press
# start (the first tool button), then click the text area with the middle button, the
# straight key, so that the area has the focus and Space keys the tone.
prepare_xcwcp() {
  local wid
  wid="$(xdotool search --sync --onlyvisible --pid "$1" | head -1)"
  # No window manager: Qt takes shortcuts only once its window has the input focus.
  xdotool windowfocus --sync "$wid"
  sleep 0.2
  xdotool mousemove --window "$wid" 400 200 key alt+m
  for _ in $(seq 25); do xdotool key Down; done
  sleep 0.3
  xdotool mousemove --window "$wid" 29 42 click 1
  sleep 0.3
  xdotool mousemove --window "$wid" 400 200 click 2
  sleep 0.5
}
prepare_velkaro() { :; }

# measure NAME KEY -- command...   prints: name launch idle% press(med min max) release(...) hwm
measure() {
  local name="$1" key="$2"
  shift 3
  local launches=() i out pid a b result hwm
  for i in 1 2 3 4 5; do launches+=("$("$tmp/launchmap" -- "$@")"); sleep 0.5; done
  out="$("$tmp/launchmap" --keep -- "$@")"
  pid="${out#* }"
  started+=("$pid")
  # Idle: started and waiting, nothing pressed (xcwcp before its mode is set and started).
  sleep 2
  a="$(ticks "$pid")"
  sleep 10
  b="$(ticks "$pid")"
  "prepare_$name" "$pid"
  sleep 1
  result="$("$tmp/keytone" --pid "$pid" --key "$key" --presses "$presses")"
  hwm="$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")"
  end_program "$pid"
  printf '%s %s %s %s %s\n' "$name" "$(printf '%s\n' "${launches[@]}" | median)" \
    "$(awk -v t=$((b - a)) -v hz="$(getconf CLK_TCK)" 'BEGIN {printf "%.2f", t * 100 / hz / 10}')" \
    "$result" "$hwm"
}

# Ours alone, from start: launch to the first frame and the main thread's CPU time by then
# (median of 5; launchmap watches a few pixels from the map on), then in one more run the
# peak resident memory (VmHWM) after the first frame and 20 presses of the straight key.
start_line() {
  local runs=() i out pid wid
  for i in 1 2 3 4 5; do runs+=("$("$tmp/launchmap" --frame -- "$build/velkaro")"); sleep 0.5; done
  out="$("$tmp/launchmap" --frame --keep -- "$build/velkaro")"
  pid="${out##* }"
  started+=("$pid")
  wid="$(xdotool search --sync --onlyvisible --pid "$pid" | head -1)"
  # No window manager: the keys go to the focused window, the pointer rests on the paper.
  xdotool mousemove --window "$wid" 200 300 windowfocus --sync "$wid"
  for i in $(seq "${MEMORY_PRESSES:-20}"); do
    xdotool keydown z
    sleep 0.15
    xdotool keyup z
    sleep 0.15
  done
  sleep 0.5
  awk '/VmHWM/ {hwm = $2} END {printf "%s ", hwm}' "/proc/$pid/status"
  end_program "$pid"
  printf '%s\n' "${runs[@]}" | awk '{print $1}' | median | tr '\n' ' '
  printf '%s\n' "${runs[@]}" | awk '{print $2}' | median | tr '\n' ' '
  printf '%s\n' "${runs[@]}" | awk '{print $3}' | median
}
echo "machine: $(nproc) cores, $(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo); load $(cut -d' ' -f1-3 /proc/loadavg)"
start="$(cd "$work" && SDL_AUDIODRIVER=pulseaudio start_line)"
read -r hwm mapped drawn cpu <<<"$start"
echo "velkaro, start (median of 5): window mapped $mapped ms, first frame $drawn ms," \
  "main thread's CPU by then $cpu ms"
echo "velkaro, peak resident after start and ${MEMORY_PRESSES:-20} presses of Z:" \
  "$(awk -v k="$hwm" 'BEGIN {printf "%.1f", k / 1024}') MB (VmHWM)"
[[ "$only" == start ]] && exit 0
echo

ours="$(cd "$work" && SDL_AUDIODRIVER=pulseaudio measure velkaro z -- "$build/velkaro")"
peer="$(measure xcwcp space -- xcwcp -s p)"

printf '%-8s %10s %9s %-22s %-22s %9s\n' program "launch ms" "idle %" "key-to-tone ms" "release ms" "peak MB"
printf '%-8s %10s %9s %-22s %-22s %9s\n' "" "(median)" "(10 s)" "median (min-max)" "median (min-max)" "(VmHWM)"
for line in "$ours" "$peer"; do
  read -r name launch idle _ tmed tmin tmax _ rmed rmin rmax _ missed hwm <<<"$line"
  printf '%-8s %10s %9s %-22s %-22s %9.1f\n' "$name" "$launch" "$idle" "$tmed ($tmin-$tmax)" \
    "$rmed ($rmin-$rmax)" "$(awk -v k="$hwm" 'BEGIN {print k / 1024}')"
  ((missed == 0)) || echo "  ($name: $missed presses gave no tone)"
done

# The first tone after the program has been quiet for 10 s (its sound device closed).
quiet_line() {
  local out pid
  out="$("$tmp/launchmap" --keep -- "$build/velkaro")"
  pid="${out#* }"
  started+=("$pid")
  sleep 2
  "$tmp/keytone" --pid "$pid" --key z --gap 10000 --presses "${QUIET_PRESSES:-6}"
  end_program "$pid"
}
quiet="$(cd "$work" && SDL_AUDIODRIVER=pulseaudio quiet_line)"
read -r _ qmed qmin qmax _ rmed rmin rmax _ missed <<<"$quiet"
echo
echo "velkaro, first tone after 10 s of silence: key-to-tone $qmed ms ($qmin-$qmax), release $rmed ms ($rmin-$rmax)"
((missed == 0)) || echo "  ($missed presses gave no tone)"

# The demo's Morse at three speeds: a sine at 440 Hz, random send, demo on, play.
echo
echo "demo (random send), recorded from the null sink in real time:"
printf '%-10s %8s %7s %7s %14s %16s %9s\n' "chars/min" "dot ms" marks gaps "worst error ms" "within 2 ms" dropouts
for cpm in 60 150 300; do
  printf '2\n1.000000\n0\n440\n%d\n1.000000\n0\n0\n0\n0\n0\n' "$cpm" >"$work/config/config.dat"
  out="$(cd "$work" && SDL_AUDIODRIVER=pulseaudio "$tmp/launchmap" --keep -- "$build/velkaro")"
  pid="${out#* }"
  started+=("$pid")
  sleep 1
  line="$(python3 "$root/bench/tools/demotiming.py" --pid "$pid" --cpm "$cpm" --seconds "${DEMO_SECONDS:-12}")"
  end_program "$pid"
  read -r c dot marks gaps worst within all dropouts <<<"$line"
  printf '%-10s %8s %7s %7s %14s %16s %9s\n' "$c" "$dot" "$marks" "$gaps" "$worst" "$within of $all" "$dropouts"
done
