#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest; checks the Debian
# package (scripts/package-check.sh); then builds the whole tree again with
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan, or $ASAN_BUILD_DIR) and runs
# every test there too. Non-zero if any part fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
status=0

# How long each part took, for keeping an eye on the CI budget.
part_start=$SECONDS
part_done() {
  echo "== $1: $((SECONDS - part_start)) s"
  part_start=$SECONDS
}

"$root/scripts/setup.sh" test
"$root/scripts/build.sh" all
part_done "build"
cd "${BUILD_DIR:-$root/build}"
ctest --output-on-failure -j "$jobs" || status=1
part_done "tests"
BUILD_DIR="$PWD" "$root/scripts/package-check.sh" || status=1
part_done "package"

# The sanitizer tree, benchmarks aside. The options hold for the build too: the asset
# generator it runs is sanitized as well.
asan="${ASAN_BUILD_DIR:-$root/build-asan}"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:print_stacktrace=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
cmake -S "$root" -B "$asan" -DVELKARO_SANITIZE=ON -DVELKARO_BENCH=OFF >/dev/null
if cmake --build "$asan" -j "$jobs"; then
  part_done "sanitizer build"
  cd "$asan"
  ctest --output-on-failure -j "$jobs" || status=1
  part_done "sanitizer tests"
else
  echo "the sanitizer tree did not build"
  status=1
fi

exit "$status"
