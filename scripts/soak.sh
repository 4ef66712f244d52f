#!/usr/bin/env bash
# Long random sessions on demand: soak.sh [first-seed] [seed-count] [frames-per-seed].
# Builds the normal tree (or $BUILD_DIR) and runs the soak program once per seed, two at
# a time; a failure prints its seed and frame and how to replay it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
first="${1:-1000}"
count="${2:-8}"
frames="${3:-1000000}"
build="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target velkaro_soak_tests
seq "$first" $((first + count - 1)) |
  xargs -P "$(nproc)" -I{} "$build/tests/soak/velkaro_soak_tests" --seed={} --frames="$frames" --gtest_brief=1
