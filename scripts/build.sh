#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR):
#   build.sh program   the program with its pictures, sounds and catalogues, nothing else;
#   build.sh all       that, and the tests and benchmarks.
# Extra arguments go to cmake's configure step.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
what="${1:-all}"
shift || true
case "$what" in
  program)
    # A folder the tests were built in keeps them (only the program is rebuilt); a new
    # one is set up without them, so no test tool is needed, and without debug information,
    # which is a fifth of the compiling: the window comes up sooner after a fresh clone.
    options=()
    [ -f "$build/CMakeCache.txt" ] ||
      options=(-DVELKARO_TESTS=OFF -DVELKARO_BENCH=OFF -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG")
    cmake -S "$root" -B "$build" "${options[@]}" "$@" >/dev/null
    cmake --build "$build" -j "$(nproc)" --target velkaro
    ;;
  all)
    cmake -S "$root" -B "$build" -DVELKARO_TESTS=ON -DVELKARO_BENCH=ON "$@" >/dev/null
    cmake --build "$build" -j "$(nproc)"
    ;;
  *)
    echo "usage: $0 program|all [cmake options]" >&2
    exit 2
    ;;
esac
