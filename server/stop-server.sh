#!/bin/bash
# Stops the Firebird server started by start-server.sh, by its PID:
# TERM, up to 5 s to end, then KILL.
set -euo pipefail

PID_FILE=/run/firebird3.0/vorn-test.pid
SERVER_BIN=/usr/sbin/firebird

[ -f "$PID_FILE" ] || exit 0
pid=$(cat "$PID_FILE")
if [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null ||
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" != "$SERVER_BIN" ]; then
    rm -f "$PID_FILE"
    exit 0
fi

kill -TERM "$pid" 2>/dev/null || true
for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null || true
    for _ in $(seq 1 20); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
fi
rm -f "$PID_FILE"
if kill -0 "$pid" 2>/dev/null; then
    echo "stop-server.sh: server $pid did not end" >&2
    exit 1
fi
exit 0
