#!/bin/bash
# Stops the association's service started by start-gate.sh, by its PID: TERM, up to 10 s to
# end, then KILL. Nothing to do when it does not run.
set -euo pipefail

PID_FILE=/run/vorn-gate/vorn-gate.pid
USER_NAME=vorn-gate

# A zombie has ended already; only its parent has not collected it yet.
alive() {
    local state
    kill -0 "$1" 2>/dev/null || return 1
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null) || return 1
    [ "${state%% *}" != Z ]
}

[ -f "$PID_FILE" ] || exit 0
pid=$(cat "$PID_FILE")
# Only a live process of the service's own user is ours: a PID left from an earlier boot may
# name anything by now.
case "$pid" in
'' | *[!0-9]*)
    rm -f "$PID_FILE"
    exit 0
    ;;
esac
if ! alive "$pid" || [ "$(stat -c %U "/proc/$pid" 2>/dev/null)" != "$USER_NAME" ]; then
    rm -f "$PID_FILE"
    exit 0
fi

kill -TERM "$pid" 2>/dev/null || true
for _ in $(seq 1 100); do
    alive "$pid" || break
    sleep 0.1
done
if alive "$pid"; then
    echo "stop-gate.sh: the service $pid did not end within 10 s of TERM; killing it" >&2
    kill -KILL "$pid" 2>/dev/null || true
    for _ in $(seq 1 20); do
        alive "$pid" || break
        sleep 0.1
    done
fi
rm -f "$PID_FILE"
if alive "$pid"; then
    echo "stop-gate.sh: the service $pid did not end" >&2
    exit 1
fi
exit 0
