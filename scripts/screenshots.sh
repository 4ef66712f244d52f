#!/usr/bin/env bash
# Takes the README's pictures of the four modes from an already built program
# (argument: its build folder, default build/) under Xvfb, into docs/screenshots/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
exec python3 "$root/tests/e2e/e2e.py" screenshots "$root/docs/screenshots" \
  --exe "$build/velkaro" --build "$build"
