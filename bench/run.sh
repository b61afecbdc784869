#!/bin/sh
# Builds and runs every benchmark of the project. Prints each benchmark's figures: for each
# comparison a line "ratio NAME VALUE" (ours divided by the baseline), and for each user action
# over a slow link a line "roundtrips ACTION N" with its time and budget. Never fails on a figure.
#
# bench_roundtrips and the load run (bench_load) use the association's server on this machine,
# Firebird and this build's service vorn-gate in front of it (server/setup-server.sh; root and the
# passwords VORN_SYSDBA_PASSWORD, VORN_CLIENT_PASSWORD, VORN_STAFF_PASSWORD); without them each
# says so in one line and is skipped. The load run runs 100 clients through the service for 60 s
# in each of its modes: everything running; the service killed and started again; Firebird killed
# and started again; Firebird frozen past the calls' deadline. Then 3 and 20 clients work on one
# school list for 60 s and the deletes' waits are printed ("contention:"). When the server is shared, name its
# lock file in VORN_SERVER_LOCK: those two then run holding it.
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

# Runs a benchmark that uses the local server, holding VORN_SERVER_LOCK when one is named.
run_on_server() {
    if [ -n "${VORN_SERVER_LOCK:-}" ]; then
        flock "$VORN_SERVER_LOCK" "$@"
    else
        "$@"
    fi
}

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
        for mode in normal gate-kill kill freeze; do
            echo "== $name ($mode)"
            run_on_server "$build/bench/$name" --clients 100 --seconds 60 --mode "$mode" ||
                echo "$name ($mode) ended with status $?"
        done
        # Contention on one list: a club's three staff at once (the target), and twenty.
        for n in 3 20; do
            echo "== $name ($n clients on one list)"
            run_on_server "$build/bench/$name" --clients "$n" --seconds 60 --one-list ||
                echo "$name ($n clients on one list) ended with status $?"
        done
        continue
    fi
    echo "== $name"
    if [ "$name" = bench_roundtrips ]; then
        run_on_server "$build/bench/$name" || echo "$name ended with status $?"
        continue
    fi
    "$build/bench/$name" || echo "$name ended with status $?"
done
exit 0
