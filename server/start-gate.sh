#!/bin/bash
# Starts the association's service (vorn-gate) on a machine without systemd, as root:
#
#   server/start-gate.sh [--config FILE] [--gate PATH]
#
# Runs the service as user vorn-gate in the background with the settings file FILE (default
# /etc/vorn/vorn-gate.conf), its PID in /run/vorn-gate/vorn-gate.pid and its output appended to
# /var/log/vorn-gate.log. A copy started here before is stopped first (so it reads new settings).
# Returns once the port of the settings' Listen= accepts connections (at most 20 s); otherwise
# stops what it started and fails with the end of the log. With systemd, setup-server.sh starts
# the service as the unit vorn-gate instead.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
config=/etc/vorn/vorn-gate.conf
gate=""
RUN_DIR=/run/vorn-gate
PID_FILE=$RUN_DIR/vorn-gate.pid
LOG_FILE=/var/log/vorn-gate.log
USER_NAME=vorn-gate

die() {
    echo "start-gate.sh: $*" >&2
    exit 1
}

while [ $# -gt 0 ]; do
    case "$1" in
    --config | --gate)
        [ $# -ge 2 ] || die "$1 needs a path"
        if [ "$1" = --config ]; then config=$2; else gate=$2; fi
        shift
        ;;
    *) die "unknown argument: $1 (usage: start-gate.sh [--config FILE] [--gate PATH])" ;;
    esac
    shift
done

[ "$(id -u)" -eq 0 ] || die "must run as root (the service runs as user $USER_NAME)"
id "$USER_NAME" >/dev/null 2>&1 || die "user $USER_NAME does not exist (server/setup-server.sh creates it)"
[ -f "$config" ] || die "$config not found (server/setup-server.sh writes it)"
if [ -z "$gate" ]; then
    if [ -x /usr/bin/vorn-gate ]; then gate=/usr/bin/vorn-gate; else gate="$(dirname "$here")/build/gate/vorn-gate"; fi
fi
[ -f "$gate" ] && [ -x "$gate" ] || die "the service program $gate is not there (build it, or name it with --gate)"
gate=$(readlink -f "$gate")
config=$(readlink -f "$config")

# The Listen= line of the [Gate] section: where to knock to see that the service is up.
listen=$(awk '
    /^[[:space:]]*\[/ { section = $0; gsub(/[[:space:]\[\]]/, "", section); next }
    section == "Gate" && /^[[:space:]]*Listen[[:space:]]*=/ { sub(/^[^=]*=[[:space:]]*/, ""); sub(/[[:space:]]+$/, ""); print; exit }
' "$config")
[ -n "$listen" ] || die "$config has no Listen= in its [Gate] section"
port=${listen##*:}
host=${listen%:*}
host=${host#[}
host=${host%]}
case "$port" in
'' | *[!0-9]*) die "Listen=$listen in $config has no port" ;;
esac
case "$host" in
'' | 0.0.0.0 | '*') host=127.0.0.1 ;;
::) host=::1 ;;
esac

answers() {
    timeout 2 bash -c 'exec 3<>"/dev/tcp/$1/$2"' _ "$host" "$port" 2>/dev/null
}

"$here/stop-gate.sh"
if answers; then
    die "another program already accepts connections on $host:$port; stop it first"
fi

install -d -m 0755 "$RUN_DIR"
if [ ! -e "$LOG_FILE" ]; then
    install -m 0640 -o root -g "$USER_NAME" /dev/null "$LOG_FILE"
fi
offset=$(stat -c %s "$LOG_FILE")
echo "== $(date '+%Y-%m-%d %H:%M:%S') start-gate.sh: $gate --config $config" >>"$LOG_FILE"

# setpriv and env exec, so $! is the service's own PID. The service gets a clean environment:
# nothing of the caller's (such as VORN_SYSDBA_PASSWORD) reaches it, but the sanitizers' options
# of a sanitizer build under test (its leak suppressions).
# Nor any open file of the caller's: a lock the caller holds would otherwise stay held for as
# long as the service runs.
(
    cd /
    for fd in /proc/self/fd/*; do
        fd=${fd##*/}
        [ "$fd" -gt 2 ] 2>/dev/null && eval "exec $fd>&-" 2>/dev/null
    done
    exec setpriv --reuid="$USER_NAME" --regid="$USER_NAME" --init-groups --no-new-privs \
        env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 HOME=/ \
        ${ASAN_OPTIONS:+"ASAN_OPTIONS=$ASAN_OPTIONS"} ${LSAN_OPTIONS:+"LSAN_OPTIONS=$LSAN_OPTIONS"} \
        ${UBSAN_OPTIONS:+"UBSAN_OPTIONS=$UBSAN_OPTIONS"} \
        "$gate" --config "$config" </dev/null >>"$LOG_FILE" 2>&1
) &
pid=$!
echo "$pid" >"$PID_FILE"

log_tail() {
    tail -c +"$((offset + 1))" "$LOG_FILE" | tail -n 20 >&2
}

deadline=$((SECONDS + 20))
while [ "$SECONDS" -lt "$deadline" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
        rm -f "$PID_FILE"
        wait "$pid" 2>/dev/null && code=0 || code=$?
        log_tail
        die "the service ended at start with code $code (log: $LOG_FILE)"
    fi
    if answers; then
        exit 0
    fi
    sleep 0.1
done
log_tail
"$here/stop-gate.sh" || true
die "the service does not accept connections on $host:$port after 20 s (log: $LOG_FILE)"
