#!/usr/bin/env bash
# Installs what the build, the tests and the program need on Debian 12, then
# fetches the SQLCipher amalgamation the program is built on (tools/fetch-sqlcipher.sh)
# and the tests' second Access reader (tools/fetch-mdb-reader.sh).
# Run as root (or with sudo available); installs only what is missing.
# Debian's own SQLCipher library is not used: the `sqlcipher` command line stays
# for support and for the tests, which open the shop's files with it.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-charts-dev qt6-multimedia-dev qt6-svg-dev qt6-qpa-plugins
    qt6-translations-l10n
    libssl-dev sqlcipher libzip-dev libicu-dev libsimpleini-dev libsodium-dev
    fonts-wqy-microhei zip unzip xvfb xauth desktop-file-utils poppler-utils lintian
    libzint-dev zbar-tools mdbtools-dev mdbtools
    postgresql libpq-dev
    clang-format clang-tidy
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
# npm fetches the amalgamation and the tests' mdb-reader; a Node.js from elsewhere that brings its own npm will do.
if ! command -v npm >/dev/null 2>&1; then
    missing+=(nodejs npm)
fi
fetch() {
    tools/fetch-sqlcipher.sh
    tools/fetch-mdb-reader.sh
}
if [ ${#missing[@]} -eq 0 ]; then
    fetch
    exit 0
fi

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
fetch
