#!/bin/bash
# Sets up the association's server on this machine, in one command (as root):
#
#   VORN_SYSDBA_PASSWORD=... VORN_CLIENT_PASSWORD=... VORN_STAFF_PASSWORD=... \
#       server/setup-server.sh [--demo] [--database PATH] [--force]
#
# Starts Firebird with encrypted links and SRP logins required (start-server.sh), creates the
# database at PATH (default /var/lib/firebird/3.0/data/vornmain.fdb; empty, or with the demo data
# with --demo; an existing database is kept unless --force is given), and creates or updates the
# three logins: SYSDBA (the administrator), VORN_CLIENT (the program: it may only execute the
# procedures the program calls) and VORN_STAFF (the association's own tools). Every password comes
# from its environment variable; a missing one is an error. Prints what the clients' system-wide
# settings file needs.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
db=/var/lib/firebird/3.0/data/vornmain.fdb
demo=()
force=0

die() {
    echo "setup-server.sh: $*" >&2
    exit 1
}

while [ $# -gt 0 ]; do
    case "$1" in
    --demo) demo=(--demo) ;;
    --force) force=1 ;;
    --database)
        [ $# -ge 2 ] || die "--database needs a path"
        db=$2
        shift
        ;;
    *) die "unknown argument: $1 (usage: setup-server.sh [--demo] [--database PATH] [--force])" ;;
    esac
    shift
done

for var in VORN_SYSDBA_PASSWORD VORN_CLIENT_PASSWORD VORN_STAFF_PASSWORD; do
    [ -n "${!var:-}" ] || die "$var is not set (there is no default password)"
done
case "$db" in
/*) ;;
*) die "--database must be an absolute path on this server" ;;
esac

"$here/start-server.sh"

install -d -o firebird -g firebird -m 0770 "$(dirname "$db")"
if [ -e "$db" ] && [ "$force" -eq 1 ]; then
    rm -f -- "$db"
fi
if [ ! -e "$db" ]; then
    # create-db.sh works on the file directly; the running server must not have it open yet.
    "$here/create-db.sh" "$db" "${demo[@]}"
    chown firebird:firebird "$db"
    chmod 0660 "$db"
fi

quote() { printf '%s' "$1" | sed "s/'/''/g"; }
client=$(quote "$VORN_CLIENT_PASSWORD")
staff=$(quote "$VORN_STAFF_PASSWORD")
# Passwords go to isql on its standard input, never on a command line.
ISC_USER=SYSDBA ISC_PASSWORD=$VORN_SYSDBA_PASSWORD isql-fb -q -bail "127.0.0.1/3050:$db" >/dev/null <<SQL ||
CREATE OR ALTER USER VORN_CLIENT PASSWORD '$client' USING PLUGIN Srp;
CREATE OR ALTER USER VORN_STAFF PASSWORD '$staff' USING PLUGIN Srp;
COMMIT;
SQL
    die "could not create the logins VORN_CLIENT and VORN_STAFF"

cat <<MSG
The association's server is ready: $db on port 3050.
Put these lines into the clients' system-wide settings file /etc/xdg/vorn/vorn-online.conf
(readable only by the users who run the program), with the server's address:

[Database]
Server=<this server's address>
Port=3050
Database=$db
User=VORN_CLIENT
Password=<the value of VORN_CLIENT_PASSWORD>

The association's desk (vorn-desk) reads /etc/xdg/vorn/vorn-desk.conf on the staff's machine
(readable only by the staff):

[Database]
Server=<this server's address>
Port=3050
Database=$db
User=VORN_STAFF
Password=<the value of VORN_STAFF_PASSWORD>
MSG
