#!/bin/sh
# Creates a new entry database file (embedded, no server needed):
#   create-db.sh PATH [--demo] [--force]
# PATH must not exist unless --force is given. --demo adds the demo data.
set -eu

usage() {
    echo "usage: $0 PATH [--demo] [--force]" >&2
    exit 2
}

here=$(cd "$(dirname "$0")" && pwd)
db=""
demo=0
force=0
for arg in "$@"; do
    case "$arg" in
    --demo) demo=1 ;;
    --force) force=1 ;;
    --*) usage ;;
    *)
        [ -z "$db" ] || usage
        db=$arg
        ;;
    esac
done
[ -n "$db" ] || usage

case "$db" in
/*) ;;
*) db="$(pwd)/$db" ;;
esac

if [ -e "$db" ]; then
    if [ "$force" -ne 1 ]; then
        echo "create-db.sh: $db already exists (use --force to replace it)" >&2
        exit 1
    fi
    rm -f -- "$db"
fi

isql=$(command -v isql-fb || command -v isql || true)
if [ -z "$isql" ]; then
    echo "create-db.sh: isql-fb not found" >&2
    exit 1
fi

has_firebird_user=0
if id firebird >/dev/null 2>&1; then
    has_firebird_user=1
fi

# The embedded engine needs its lock directory.
if [ "$(id -u)" -eq 0 ] && [ ! -d /tmp/firebird ]; then
    if [ "$has_firebird_user" -eq 1 ]; then
        install -d -m 0770 -o firebird -g firebird /tmp/firebird
    else
        install -d -m 0770 /tmp/firebird
    fi
fi

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT INT TERM

# An ordinary user may not write the shared lock directory; a private one
# serves a file nobody else has open yet.
if [ -z "${FIREBIRD_LOCK:-}" ] && { [ ! -d /tmp/firebird ] || [ ! -w /tmp/firebird ]; } && [ "$(id -u)" -ne 0 ]; then
    install -d -m 0700 "$work/lock"
    FIREBIRD_LOCK="$work/lock"
    export FIREBIRD_LOCK
fi

# Single quotes in the path are doubled so the path stays one SQL literal.
quoted=$(printf '%s' "$db" | sed "s/'/''/g")
script="$work/create.sql"
{
    printf "CREATE DATABASE '%s' USER 'SYSDBA' PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8;\n" "$quoted"
    cat "$here/schema.sql"
    printf '\n'
    cat "$here/guards.sql"
    printf '\n'
    cat "$here/checks.sql"
    printf '\n'
    cat "$here/procedures.sql"
    printf '\n'
    cat "$here/update-signature.sql"
    printf '\n'
    cat "$here/desk.sql"
    printf '\n'
    cat "$here/gate.sql"
    printf '\n'
    cat "$here/grants.sql"
    printf '\n'
    if [ "$demo" -eq 1 ]; then
        version=$(head -n 1 "$here/../VERSION" | tr -d '\r' | sed 's/^[[:space:]]*//; s/[[:space:]]*$//')
        case "$version" in
        *[!A-Za-z0-9._-]* | "")
            echo "create-db.sh: unexpected version text in VERSION: $version" >&2
            exit 1
            ;;
        esac
        sed "s/@APP_VERSION@/$version/g" "$here/demo.sql"
    fi
} >"$script"

ok=0
if "$isql" -q -bail -ch UTF8 -i "$script" >"$work/out.txt" 2>&1; then
    # isql may report some errors only as text; treat any as a failure.
    if ! grep -q -E '^(Statement failed|SQL error|Dynamic SQL Error|Use CONNECT or CREATE DATABASE)' "$work/out.txt"; then
        ok=1
    fi
fi
if [ "$ok" -ne 1 ]; then
    cat "$work/out.txt" >&2
    rm -f -- "$db"
    echo "create-db.sh: creating $db failed" >&2
    exit 1
fi

if [ "$has_firebird_user" -eq 1 ] && [ "$(id -u)" -eq 0 ]; then
    chown firebird:firebird "$db"
    chmod 0660 "$db"
fi
exit 0
