#!/usr/bin/env bash
# Builds the program and starts it in its build folder (pictures, sounds and
# settings beside the executable).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
cd "${BUILD_DIR:-$root/build}"
exec ./velkaro
