#!/usr/bin/env bash
# What CI runs (.ci/run), in this order:
#   1. install what is needed; check the formatting against .clang-format;
#   2. build into build/ with compiler warnings as errors and run every CTest suite (offscreen,
#      real databases; the packaging suites make and install the packages and let the real
#      program update itself);
#   3. build into build-asan/ with AddressSanitizer and UndefinedBehaviorSanitizer and run the
#      suites once more (not the packaging ones: they test the packages, not the code).
# Each step's start is printed with the seconds since the beginning.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VORN_BUILD_DIR:-$root/build}"
asan="${VORN_ASAN_BUILD_DIR:-$root/build-asan}"
step() { echo "== $1 ($SECONDS s)"; }

step "packages"
"$root/scripts/install-deps.sh"

# The local test server's administrator (server/setup-server.sh) and the direct logins the test
# fixture adds to it (tests/support/TestServer.cpp): passwords made up for this run.
secret() { head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9'; }
export VORN_SYSDBA_PASSWORD="${VORN_SYSDBA_PASSWORD:-$(secret)}"
export VORN_CLIENT_PASSWORD="${VORN_CLIENT_PASSWORD:-$(secret)}"
export VORN_STAFF_PASSWORD="${VORN_STAFF_PASSWORD:-$(secret)}"

step "formatting"
"$root/scripts/check-format.sh"

step "build, warnings are errors"
"$root/scripts/build.sh" -DVORN_WERROR=ON

step "tests"
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 1800)

step "build with AddressSanitizer and UndefinedBehaviorSanitizer"
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$root" -B "$asan" -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" -DVORN_SANITIZE=ON \
  -DVORN_WERROR=ON "${launcher[@]}" >/dev/null
cmake --build "$asan" -j"$(nproc)"

step "tests under the sanitizers"
# Full stack unwinding: Qt and the Firebird client are built without frame pointers, and the
# leak suppressions (tests/sanitizers/lsan.supp) name frames inside them.
# intercept_tls_get_addr=0: the leak checker otherwise walks the thread-local blocks of the
# database plugins the client library loads and unloads, reads a stale one and crashes at exit.
(cd "$asan" && QT_QPA_PLATFORM=offscreen \
  ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:fast_unwind_on_malloc=0:intercept_tls_get_addr=0" \
  LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --output-on-failure -j2 --timeout 1800 -LE "packaging|delayed")

step "done"
