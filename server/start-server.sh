#!/bin/bash
# Starts a Firebird server on 127.0.0.1:3050 for the entry program, with SYSDBA's
# password taken from VORN_DB_PASSWORD (default: the program's default setting).
# Idempotent: a server already listening keeps running when the password works.
set -euo pipefail

PORT=3050
RUN_DIR=/run/firebird3.0
PID_FILE=$RUN_DIR/vorn-test.pid
LOG_FILE=$RUN_DIR/vorn-test.log
SEC_DB=/var/lib/firebird/3.0/system/security3.fdb
SERVER_BIN=/usr/sbin/firebird
password=${VORN_DB_PASSWORD:-tulipgate}

die() {
    echo "start-server.sh: $*" >&2
    exit 1
}

[ "$(id -u)" -eq 0 ] || die "must run as root (the server runs as user firebird)"
id firebird >/dev/null 2>&1 || die "user firebird does not exist"
[ -x "$SERVER_BIN" ] || die "$SERVER_BIN not found"

as_firebird() {
    setpriv --reuid=firebird --regid=firebird --init-groups "$@"
}

listening() {
    [ -n "$(ss -Hltn "sport = :$PORT" 2>/dev/null)" ]
}

# True when SYSDBA can log in to the running server with the wanted password.
# The password travels in the environment, never on a command line.
password_works() {
    ISC_USER=SYSDBA ISC_PASSWORD=$password \
        fbsvcmgr "127.0.0.1/$PORT:service_mgr" info_server_version >/dev/null 2>&1
}

our_pid() {
    local pid
    [ -f "$PID_FILE" ] || return 1
    pid=$(cat "$PID_FILE")
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 1
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$SERVER_BIN" ] || return 1
    echo "$pid"
}

# Sets SYSDBA's password in the security database; the server must be stopped.
set_password() {
    local sql
    sql=$(printf '%s' "$password" | sed "s/'/''/g")
    printf "CREATE OR ALTER USER SYSDBA PASSWORD '%s';\nCOMMIT;\n" "$sql" |
        as_firebird isql-fb -q -bail -user SYSDBA "$SEC_DB" >/dev/null 2>&1 ||
        die "could not set the SYSDBA password in $SEC_DB"
}

install -d -o firebird -g firebird -m 0770 "$RUN_DIR" /tmp/firebird

if listening; then
    if password_works; then
        exit 0
    fi
    pid=$(our_pid) || die "a server not started by this script listens on port $PORT and refuses the password"
    "$(dirname "$0")/stop-server.sh"
fi

[ ! -e "$PID_FILE" ] || rm -f "$PID_FILE"
set_password

setpriv --reuid=firebird --regid=firebird --init-groups "$SERVER_BIN" >"$LOG_FILE" 2>&1 </dev/null &
echo $! >"$PID_FILE"

for _ in $(seq 1 100); do
    if listening; then
        break
    fi
    if ! kill -0 "$(cat "$PID_FILE")" 2>/dev/null; then
        rm -f "$PID_FILE"
        die "the server ended at start (see $LOG_FILE)"
    fi
    sleep 0.1
done
listening || die "the server does not listen on port $PORT after 10 s"

# The first authenticated attach works shortly after the port opens.
for _ in $(seq 1 30); do
    if password_works; then
        exit 0
    fi
    sleep 0.1
done
die "the server runs but SYSDBA cannot log in"
