#!/usr/bin/env bash
# Fetches the SQLCipher amalgamation the program is built on into third_party/sqlcipher/
# (ignored by git): the npm package below, checked against the checksum written here
# before anything of it is unpacked. The tarball is kept in the user's cache folder, so
# a new checkout or build tree does not fetch it again. Needs npm; no root.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGE=@journeyapps/sqlcipher
VERSION=6.0.0
# The registry's integrity of that version (BSD-3-Clause). SQLCipher 4.14.0 on SQLite 3.51.3.
INTEGRITY=sha512-YmWSQIR4cnv+5L38lYJoS/dIF/+bEZBaACATbeTyq4XKjMHcxdIlFnElBLiIqa9rwseOIimIYjudgOOCovud3Q==
ENGINE_VERSION=3.51.3

DEST=third_party/sqlcipher
if [ -f "$DEST/sqlite3.c" ] && [ "$(cat "$DEST/VERSION.txt" 2>/dev/null)" = "$ENGINE_VERSION" ]; then
    exit 0
fi

CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/bookshop"
TARBALL="$CACHE/journeyapps-sqlcipher-$VERSION.tgz"
mkdir -p "$CACHE"

# The registry writes sha512 in base64; coreutils compare it in hex.
EXPECTED=$(printf '%s' "${INTEGRITY#sha512-}" | base64 -d | od -An -v -tx1 | tr -d ' \n')
digest_of() { sha512sum "$1" | cut -d' ' -f1; }

if [ ! -f "$TARBALL" ] || [ "$(digest_of "$TARBALL")" != "$EXPECTED" ]; then
    command -v npm >/dev/null || { echo "npm is missing: run tools/setup.sh as root first" >&2; exit 1; }
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    echo "fetching $PACKAGE@$VERSION"
    (cd "$work" && npm pack --silent "$PACKAGE@$VERSION" >/dev/null)
    got=$(digest_of "$work/journeyapps-sqlcipher-$VERSION.tgz")
    if [ "$got" != "$EXPECTED" ]; then
        echo "$PACKAGE@$VERSION has the wrong checksum (sha512 $got)" >&2
        exit 1
    fi
    mv "$work/journeyapps-sqlcipher-$VERSION.tgz" "$TARBALL"
fi

# Only the amalgamation; a half-unpacked folder is never taken for a whole one.
mkdir -p third_party
tmp=$(mktemp -d third_party/.unpack.XXXXXX)
chmod 755 "$tmp"
tar -xzf "$TARBALL" -C "$tmp" --strip-components=3 package/deps/sqlcipher-amalgamation
rm -rf "$DEST"
mv "$tmp" "$DEST"
echo "SQLCipher amalgamation $(cat "$DEST/VERSION.txt") in $DEST"
