#!/bin/sh
# Builds and runs every benchmark of the project. Prints each benchmark's figures and, for each
# comparison, a line "ratio NAME VALUE" (ours divided by the baseline). Never fails on a figure.
# The load run (bench_load) needs the local Firebird server: root and the passwords in
# VORN_SYSDBA_PASSWORD, VORN_CLIENT_PASSWORD and VORN_STAFF_PASSWORD; it runs 20 clients for 60 s in
# each of its modes (server running, killed and restarted, frozen).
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

# Why the load run cannot run here; empty when it can.
load_skip() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "needs root (it kills, freezes and starts the local server)"
        return
    fi
    for var in VORN_SYSDBA_PASSWORD VORN_CLIENT_PASSWORD VORN_STAFF_PASSWORD; do
        eval "value=\${$var:-}"
        if [ -z "$value" ]; then
            echo "$var is not set (the server's passwords come from the environment)"
            return
        fi
    done
}

for src in "$here"/bench_*.cpp; do
    name=$(basename "$src" .cpp)
    if [ "$name" = bench_load ]; then
        why=$(load_skip)
        if [ -n "$why" ]; then
            echo "== $name skipped: $why"
            continue
        fi
        for mode in normal kill freeze; do
            echo "== $name ($mode)"
            "$build/bench/$name" --clients 20 --seconds 60 --mode "$mode" || echo "$name ($mode) ended with status $?"
        done
        continue
    fi
    echo "== $name"
    "$build/bench/$name" || echo "$name ended with status $?"
done
exit 0
