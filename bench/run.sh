#!/bin/sh
# Builds and runs every benchmark of the project. Prints each benchmark's figures: for each
# comparison a line "ratio NAME VALUE" (ours divided by the baseline), and for each user action
# over a slow link a line "roundtrips ACTION N" with its time and budget. Never fails on a figure.
#
# bench_roundtrips uses the Firebird server on this machine (server/setup-server.sh; root and the
# passwords VORN_SYSDBA_PASSWORD, VORN_CLIENT_PASSWORD, VORN_STAFF_PASSWORD); without them it says
# so in one line and is skipped. When the server is shared, name its lock file in VORN_SERVER_LOCK:
# the benchmark then runs holding it (flock).
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${BENCH_BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null || exit 0
cmake --build "$build" -j2 >/dev/null 2>&1 || {
    # Other targets may be mid-change; build the benchmarks alone.
    for src in "$here"/bench_*.cpp; do
        cmake --build "$build" -j2 --target "$(basename "$src" .cpp)" || exit 0
    done
}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export VORN_SOURCE_DIR="$root"
for src in "$here"/bench_*.cpp; do
    name=$(basename "$src" .cpp)
    echo "== $name"
    if [ "$name" = bench_roundtrips ] && [ -n "${VORN_SERVER_LOCK:-}" ]; then
        if command -v flock >/dev/null 2>&1; then
            flock "$VORN_SERVER_LOCK" "$build/bench/$name" || echo "$name ended with status $?"
        else
            echo "roundtrip benchmark skipped: VORN_SERVER_LOCK is set but flock is not installed"
        fi
        continue
    fi
    "$build/bench/$name" || echo "$name ended with status $?"
done
exit 0
