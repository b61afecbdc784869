#!/bin/sh
# Builds and runs every benchmark of the project. Prints each benchmark's figures and, for each
# comparison, a line "ratio NAME VALUE" (ours divided by the baseline). Never fails on a figure.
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
    "$build/bench/$name" || echo "$name ended with status $?"
done
exit 0
