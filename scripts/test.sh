#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest; then builds a
# second tree with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan, or
# $ASAN_BUILD_DIR) and runs the unit, soak and fuzz tests there. Non-zero if any part fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
cd "${BUILD_DIR:-$root/build}"
status=0
ctest --output-on-failure -j "$(nproc)" || status=1

# The sanitizer tree: only what its tests need, no benchmarks.
asan="${ASAN_BUILD_DIR:-$root/build-asan}"
cmake -S "$root" -B "$asan" -DVELKARO_SANITIZE=ON -DVELKARO_BENCH=OFF >/dev/null
cmake --build "$asan" -j "$(nproc)" --target velkaro_unit_tests velkaro_soak_tests velkaro_fuzz_targets
cd "$asan"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:print_stacktrace=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --output-on-failure -j "$(nproc)" -L 'unit|soak|fuzz' || status=1

exit "$status"
