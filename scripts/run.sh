#!/usr/bin/env bash
# Installs what is needed, builds, creates the embedded demo database when no server is
# configured and it is missing, and starts the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build="${VORN_BUILD_DIR:-$root/build}"
exec "$build/vorn-online" "$@"
