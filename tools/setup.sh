#!/usr/bin/env bash
# Installs what the build, the tests and the program need on Debian 12.
# Run as root (or with sudo available); installs only what is missing.
set -euo pipefail

PACKAGES=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-charts-dev qt6-multimedia-dev qt6-svg-dev qt6-qpa-plugins
    qt6-translations-l10n
    libsqlcipher-dev sqlcipher libzip-dev libicu-dev libsimpleini-dev libsodium-dev
    fonts-wqy-microhei zip unzip xvfb xauth desktop-file-utils poppler-utils lintian
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        SUDO="sudo"
    else
        echo "missing packages (run as root to install them): ${missing[*]}" >&2
        exit 1
    fi
fi
echo "installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
