#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when any is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache mold pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-serialport-dev qt6-l10n-tools qt6-translations-l10n
  libgl1-mesa-dev libxkbcommon-dev libicu-dev
  libsqlite3-dev sqlite3 libssl-dev
  libpq-dev postgresql
  qtkeychain-qt6-dev
  libcurl4-openssl-dev openssl python3-pyftpdlib python3-aiosmtpd python3-openssl
  socat libxml2-utils xsltproc fonts-liberation poppler-utils ghostscript xvfb python3-ezdxf
  famfamfam-flag-png
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run as root:  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
