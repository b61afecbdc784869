#!/bin/bash
# Starts the Firebird server on 127.0.0.1:3050 for the entry program, configured as the
# association's server must be: reachable from this machine only (the association's service is
# its one client), encrypted links and SRP logins required, the shared logins VORN_GATE,
# VORN_CLIENT and VORN_STAFF protected from password changes by anyone but SYSDBA, and SYSDBA's
# password taken from VORN_SYSDBA_PASSWORD (required; there is no default).
# Idempotent: a server already running with this configuration and password keeps running.
set -euo pipefail

PORT=3050
RUN_DIR=/run/firebird3.0
PID_FILE=$RUN_DIR/vorn-test.pid
LOG_FILE=$RUN_DIR/vorn-test.log
CONF=/etc/firebird/3.0/firebird.conf
SEC_DB=/var/lib/firebird/3.0/system/security3.fdb
SERVER_BIN=/usr/sbin/firebird
here=$(cd "$(dirname "$0")" && pwd)

die() {
    echo "start-server.sh: $*" >&2
    exit 1
}

[ "$(id -u)" -eq 0 ] || die "must run as root (the server runs as user firebird)"
id firebird >/dev/null 2>&1 || die "user firebird does not exist"
[ -x "$SERVER_BIN" ] || die "$SERVER_BIN not found"
[ -n "${VORN_SYSDBA_PASSWORD:-}" ] || die "VORN_SYSDBA_PASSWORD is not set (the administrator's password; there is no default)"
password=$VORN_SYSDBA_PASSWORD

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

# The settings the association's server needs, as one marked block at the end of firebird.conf
# (later lines win). Returns 0 when the file changed.
configure() {
    local block want
    block=$(
        cat <<'CONF'
# vorn: begin (written by server/start-server.sh)
RemoteBindAddress = 127.0.0.1
WireCrypt = Required
AuthServer = Srp256, Srp
AuthClient = Srp256, Srp
# vorn: end
CONF
    )
    if [ -f "$CONF" ] && awk '/^# vorn: begin/,/^# vorn: end/' "$CONF" | cmp -s - <(printf '%s\n' "$block"); then
        return 1
    fi
    want=$(mktemp)
    if [ -f "$CONF" ]; then
        sed '/^# vorn: begin/,/^# vorn: end/d' "$CONF" >"$want"
    fi
    printf '%s\n' "$block" >>"$want"
    install -m 0644 "$want" "$CONF"
    rm -f "$want"
    return 0
}

# With the server stopped: SYSDBA's password, and the guard that keeps the shared logins'
# passwords in the administrator's hands (any user may otherwise change his own password).
prepare_security_database() {
    local sql
    sql=$(printf '%s' "$password" | sed "s/'/''/g")
    as_firebird isql-fb -q -bail -user SYSDBA "$SEC_DB" >/dev/null 2>&1 <<SQL || die "could not prepare $SEC_DB"
CREATE OR ALTER USER SYSDBA PASSWORD '$sql';
CREATE OR ALTER EXCEPTION VORN_SHARED_LOGIN 'This login is managed by the association; only SYSDBA may change it';
COMMIT;
SET TERM ^ ;
CREATE OR ALTER TRIGGER VORN_KEEP_SHARED_LOGINS FOR PLG\$SRP
ACTIVE BEFORE UPDATE OR DELETE POSITION 0
AS
BEGIN
  IF (OLD.PLG\$USER_NAME IN ('VORN_GATE', 'VORN_CLIENT', 'VORN_STAFF') AND CURRENT_USER <> 'SYSDBA') THEN
    EXCEPTION VORN_SHARED_LOGIN;
END^
SET TERM ; ^
COMMIT;
SQL
}

install -d -o firebird -g firebird -m 0770 "$RUN_DIR" /tmp/firebird

changed=0
configure && changed=1

if listening; then
    if [ "$changed" -eq 0 ] && password_works; then
        exit 0
    fi
    our_pid >/dev/null || die "a server not started by this script listens on port $PORT; stop it first"
    "$here/stop-server.sh"
fi

[ ! -e "$PID_FILE" ] || rm -f "$PID_FILE"
prepare_security_database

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
