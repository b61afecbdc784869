#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test. Idempotent and quiet
# when everything is already there. Run as root (or with sudo available).
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n libgl-dev
  firebird3.0-server firebird3.0-utils firebird-dev libfbclient2
  fonts-nanum fonts-dejavu-core poppler-utils libsodium-dev libxlsxwriter-dev python3-openpyxl xdg-utils
  procps iproute2 openssl passwd
  libgrpc++-dev protobuf-compiler-grpc libprotobuf-dev protobuf-compiler
  clang-format file dpkg-dev debootstrap desktop-file-utils appstream
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
# The server package asks for the SYSDBA password. There is no default: it gets a random one here,
# and server/start-server.sh sets the administrator's own (VORN_SYSDBA_PASSWORD) when it runs.
echo "firebird3.0-server shared/firebird/sysdba_password/first_install password $(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')" \
  | $SUDO debconf-set-selections
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
