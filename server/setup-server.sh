#!/bin/bash
# Sets up the association's server on this machine, in one command (as root):
#
#   VORN_SYSDBA_PASSWORD=... server/setup-server.sh [--demo] [--database PATH] [--force]
#       [--name HOST] [--listen ADDR:PORT] [--certificate CRT --key KEY] [--config FILE]
#       [--gate PATH]
#
# Starts Firebird on 127.0.0.1 only, with encrypted links and SRP logins required
# (start-server.sh), creates the database at PATH (default
# /var/lib/firebird/3.0/data/vornmain.fdb; empty, or with the demo data with --demo; an existing
# database is kept unless --force is given) and sets up the association's service, vorn-gate,
# the one program that logs in to Firebird:
#   - the login VORN_GATE, with a new random password on every run;
#   - the system user vorn-gate the service runs as;
#   - its settings file FILE (default /etc/vorn/vorn-gate.conf, root:vorn-gate 0640), holding
#     that password; the service listens on ADDR:PORT (default 0.0.0.0:8443);
#   - its TLS certificate /etc/vorn/gate.crt and key: the association's own from --certificate
#     and --key, else a self-signed one for HOST (default: `hostname -f`) made once;
#   - the service itself (the program PATH, default /usr/bin/vorn-gate when installed, else
#     build/gate/vorn-gate), as the systemd unit vorn-gate, or with start-gate.sh without
#     systemd; restarted so that it reads the new password.
# SYSDBA's password comes from VORN_SYSDBA_PASSWORD (no default). Prints what the programs'
# settings files need.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
db=/var/lib/firebird/3.0/data/vornmain.fdb
demo=()
force=0
config=/etc/vorn/vorn-gate.conf
listen=0.0.0.0:8443
name=""
cert_in=""
key_in=""
gate=""
CERT=/etc/vorn/gate.crt
KEY=/etc/vorn/gate.key
GATE_USER=vorn-gate
PACKAGED_GATE=/usr/bin/vorn-gate
PACKAGED_UNITS=(/lib/systemd/system/vorn-gate.service /usr/lib/systemd/system/vorn-gate.service)
LOCAL_UNIT=/etc/systemd/system/vorn-gate.service
UNIT_MARK="# Written by vorn's server/setup-server.sh; it replaces this file on every run."

die() {
    echo "setup-server.sh: $*" >&2
    exit 1
}

usage="usage: setup-server.sh [--demo] [--database PATH] [--force] [--name HOST] [--listen ADDR:PORT]
       [--certificate CRT --key KEY] [--config FILE] [--gate PATH]"
while [ $# -gt 0 ]; do
    case "$1" in
    --demo) demo=(--demo) ;;
    --force) force=1 ;;
    --database | --config | --listen | --name | --certificate | --key | --gate)
        [ $# -ge 2 ] || die "$1 needs a value"
        case "$1" in
        --database) db=$2 ;;
        --config) config=$2 ;;
        --listen) listen=$2 ;;
        --name) name=$2 ;;
        --certificate) cert_in=$2 ;;
        --key) key_in=$2 ;;
        --gate) gate=$2 ;;
        esac
        shift
        ;;
    *) die "unknown argument: $1
$usage" ;;
    esac
    shift
done

# Everything is checked before anything changes.
[ "$(id -u)" -eq 0 ] || die "must run as root"
[ -n "${VORN_SYSDBA_PASSWORD:-}" ] || die "VORN_SYSDBA_PASSWORD is not set (there is no default password)"
# The paths go into the settings file as they stand: plain characters only.
for path in "$db" "$config"; do
    case "$path" in
    /*) ;;
    *) die "$path: give an absolute path on this server" ;;
    esac
    case "$path" in
    *[!A-Za-z0-9._/+-]*) die "$path: use only letters, digits and . _ / + - in paths" ;;
    esac
done
if [ -z "$name" ]; then
    name=$(hostname -f 2>/dev/null || true)
    [ -n "$name" ] || name=$(hostname)
fi
is_ip=0
if [[ $name =~ ^[0-9]{1,3}(\.[0-9]{1,3}){3}$ ]] || [[ $name =~ ^[0-9A-Fa-f:]*:[0-9A-Fa-f:.]*$ ]]; then
    is_ip=1
elif ! [[ $name =~ ^[A-Za-z0-9]([A-Za-z0-9.-]{0,251}[A-Za-z0-9])?$ ]]; then
    die "--name $name: not a host name or IP address"
fi
if ! [[ $listen =~ ^(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9.-]+):([0-9]{1,5})$ ]] ||
    [ "${BASH_REMATCH[2]}" -lt 1 ] || [ "${BASH_REMATCH[2]}" -gt 65535 ]; then
    die "--listen $listen: give ADDR:PORT, such as 0.0.0.0:8443"
fi
port=$((10#${listen##*:}))
if [ -n "$cert_in$key_in" ]; then
    [ -n "$cert_in" ] && [ -n "$key_in" ] || die "--certificate and --key go together"
    [ -r "$cert_in" ] && [ -r "$key_in" ] || die "cannot read $cert_in or $key_in"
    openssl x509 -noout -in "$cert_in" 2>/dev/null || die "$cert_in is not a PEM certificate"
    cert_pub=$(openssl x509 -noout -pubkey -in "$cert_in") || die "$cert_in has no public key"
    key_pub=$(openssl pkey -pubout -in "$key_in" -passin pass: 2>/dev/null) ||
        die "$key_in is not an unencrypted PEM private key"
    [ "$cert_pub" = "$key_pub" ] || die "$key_in is not the key of $cert_in"
fi
if [ -z "$gate" ]; then
    if [ -x "$PACKAGED_GATE" ]; then gate=$PACKAGED_GATE; else gate="$(dirname "$here")/build/gate/vorn-gate"; fi
fi
[ -f "$gate" ] && [ -x "$gate" ] ||
    die "the service program $gate is not there: install the package, build the project (cmake --build build) or name it with --gate PATH"
gate=$(readlink -f "$gate")
case "$gate" in
*[!A-Za-z0-9._/+-]*) die "$gate: use only letters, digits and . _ / + - in paths (it goes into the unit's command line)" ;;
esac
systemd=0
if [ -d /run/systemd/system ]; then systemd=1; fi

"$here/start-server.sh"

# A folder that exists already keeps its owner and mode (it may be /var/lib or /tmp).
[ -d "$(dirname "$db")" ] || install -d -o firebird -g firebird -m 0770 "$(dirname "$db")"
if [ -e "$db" ] && [ "$force" -eq 1 ]; then
    # The service keeps attachments open; it starts again on the new file below.
    if [ "$systemd" -eq 1 ]; then
        systemctl stop vorn-gate 2>/dev/null || true
    else
        "$here/stop-gate.sh"
    fi
    rm -f -- "$db"
fi
if [ ! -e "$db" ]; then
    # create-db.sh works on the file directly; the running server must not have it open yet.
    "$here/create-db.sh" "$db" "${demo[@]}"
    chown firebird:firebird "$db"
    chmod 0660 "$db"
fi

# The service's own user: no shell, no home.
if ! getent group "$GATE_USER" >/dev/null; then
    groupadd --system "$GATE_USER"
fi
if ! id "$GATE_USER" >/dev/null 2>&1; then
    useradd --system --gid "$GATE_USER" --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
        --comment "vorn-gate, the association's service" "$GATE_USER"
fi
for dir in /etc/vorn "$(dirname "$config")"; do
    [ -d "$dir" ] || install -d -o root -g root -m 0755 "$dir"
done

# A new password on every run: only the settings file written below holds it.
password=""
while [ ${#password} -lt 40 ]; do
    password+=$(head -c 64 /dev/urandom | base64 -w 0 | tr -dc 'A-Za-z0-9')
done
password=${password:0:40}
# Passwords go to isql on its standard input, never on a command line.
ISC_USER=SYSDBA ISC_PASSWORD=$VORN_SYSDBA_PASSWORD isql-fb -q -bail "127.0.0.1/3050:$db" >/dev/null <<SQL ||
CREATE OR ALTER USER VORN_GATE PASSWORD '$password' USING PLUGIN Srp;
COMMIT;
SQL
    die "could not create the login VORN_GATE"

# Written beside the old file and moved over it: never readable by others, never half written.
umask 077
tmp=$(mktemp "$(dirname "$config")/.vorn-gate.conf.XXXXXX")
trap 'rm -f -- "$tmp"' EXIT
cat >"$tmp" <<CONF
[Gate]
Listen=$listen
Certificate=$CERT
Key=$KEY

[Database]
Server=127.0.0.1
Port=3050
Database=$db
User=VORN_GATE
Password=$password
CONF
chown "root:$GATE_USER" "$tmp"
chmod 0640 "$tmp"
mv -f -- "$tmp" "$config"
trap - EXIT
unset password

# The certificate the programs pin: the association's own, or one made here once.
if [ -n "$cert_in" ]; then
    install -o root -g "$GATE_USER" -m 0640 "$key_in" "$KEY.new"
    install -o root -g root -m 0644 "$cert_in" "$CERT.new"
    mv -f "$KEY.new" "$KEY"
    mv -f "$CERT.new" "$CERT"
elif [ ! -e "$CERT" ]; then
    san="DNS:localhost,IP:127.0.0.1"
    if [ "$is_ip" -eq 1 ]; then
        [ "$name" = 127.0.0.1 ] || san="$san,IP:$name"
    elif [ "$name" != localhost ]; then
        san="DNS:$name,$san"
    fi
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 3650 -subj "/CN=$name" \
        -addext "subjectAltName=$san" -addext "basicConstraints=critical,CA:FALSE" \
        -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=serverAuth" \
        -keyout "$KEY.new" -out "$CERT.new" 2>/dev/null || die "openssl could not make a certificate for $name"
    chown "root:$GATE_USER" "$KEY.new"
    chmod 0640 "$KEY.new"
    chmod 0644 "$CERT.new"
    mv -f "$KEY.new" "$KEY"
    mv -f "$CERT.new" "$CERT"
fi
[ -e "$KEY" ] || die "$CERT exists but its key $KEY does not: give both with --certificate and --key"
chown "root:$GATE_USER" "$KEY"
chmod 0640 "$KEY"
umask 022
fingerprint=$(openssl x509 -noout -fingerprint -sha256 -in "$CERT") || die "cannot read $CERT"
fingerprint=${fingerprint#*=}
if [ "$is_ip" -eq 1 ]; then check=(-checkip "$name"); else check=(-checkhost "$name"); fi
if ! openssl x509 -noout -in "$CERT" "${check[@]}" 2>/dev/null | grep -q ' does match certificate'; then
    echo "setup-server.sh: warning: $CERT does not name $name; the programs will refuse it under that" \
        "name (remove $CERT and $KEY to make a new one, or give --certificate and --key)" >&2
fi

# The service, restarted so that it reads the new password.
if [ "$systemd" -eq 1 ]; then
    packaged_unit=""
    for unit in "${PACKAGED_UNITS[@]}"; do
        [ -f "$unit" ] && packaged_unit=$unit && break
    done
    if [ "$gate" = "$PACKAGED_GATE" ] && [ "$config" = /etc/vorn/vorn-gate.conf ] && [ -n "$packaged_unit" ]; then
        # The package's own unit; a unit an earlier run wrote here would hide it.
        if [ -f "$LOCAL_UNIT" ] && grep -qxF "$UNIT_MARK" "$LOCAL_UNIT"; then
            rm -f "$LOCAL_UNIT"
        fi
    else
        protect_home=yes
        case "$gate" in
        /home/* | /root/* | /run/user/*) protect_home=read-only ;;
        esac
        {
            echo "$UNIT_MARK"
            while IFS= read -r line; do
                case "$line" in
                ExecStart=*) echo "ExecStart=$gate --config $config" ;;
                ProtectHome=*) echo "ProtectHome=$protect_home" ;;
                *) echo "$line" ;;
                esac
            done <"$here/../packaging/vorn-gate.service"
        } >"$LOCAL_UNIT.new"
        chmod 0644 "$LOCAL_UNIT.new"
        mv -f "$LOCAL_UNIT.new" "$LOCAL_UNIT"
    fi
    systemctl daemon-reload
    systemctl enable --quiet vorn-gate
    systemctl restart vorn-gate || {
        journalctl -u vorn-gate -n 20 --no-pager >&2 || true
        die "the service vorn-gate did not start (journalctl -u vorn-gate)"
    }
    deadline=$((SECONDS + 20))
    while [ "$SECONDS" -lt "$deadline" ]; do
        if timeout 2 bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$1"' _ "$port" 2>/dev/null; then
            break
        fi
        systemctl is-active --quiet vorn-gate || break
        sleep 0.1
    done
    systemctl is-active --quiet vorn-gate || {
        journalctl -u vorn-gate -n 20 --no-pager >&2 || true
        die "the service vorn-gate ended at start (journalctl -u vorn-gate)"
    }
else
    "$here/start-gate.sh" --config "$config" --gate "$gate"
fi

address="$name:$port"
case "$name" in
*:*) address="[$name]:$port" ;;
esac
command=vorn-gate
[ "$gate" = "$PACKAGED_GATE" ] || command=$gate
[ "$config" = /etc/vorn/vorn-gate.conf ] || command="$command --config $config"
cat <<MSG
The association's server is ready: the database $db (Firebird on 127.0.0.1:3050 only) and its
service vorn-gate on $listen, with the settings in $config.

The clubs' programs: put these lines into the system-wide settings file
/etc/xdg/vorn/vorn-online.conf on every club's PC (the Debian package installs that file):

[Server]
Address=$address
Certificate=$fingerprint

The association's desk (vorn-desk): the same lines in /etc/xdg/vorn/vorn-desk.conf on the
staff's machines.

The certificate's SHA-256 fingerprint is $fingerprint
(the programs accept this certificate only; a new one needs new settings on every PC).

Staff accounts for the desk and publishing, as root on this server:
  $command staff add NAME        adds NAME, or gives NAME a new password, read from standard input
  $command staff disable NAME    ends NAME's sessions and refuses NAME from now on
  $command staff list            lists the accounts
MSG
