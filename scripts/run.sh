#!/usr/bin/env bash
# Installs what building and running need (no test tools), builds only the program, and
# starts it in its build folder (pictures, sounds and settings beside the executable).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" run
"$root/scripts/build.sh" program
cd "${BUILD_DIR:-$root/build}"
exec ./velkaro "$@"
