#!/usr/bin/env bash
# Checks a built Debian package: where its files go, what it depends on, that
# it holds the whole user guide, and that lintian finds no errors.
#   tests/desktop/package_test.sh <.deb or folder holding one>
# Exits 77 (skipped) when no package has been built: building one takes
# minutes, so ./test checks the package tools/package.sh left behind and
# .ci/package builds a fresh one and runs this check on it.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
DEB=$1
if [ -d "$DEB" ]; then
    DEB=$(ls "$DEB"/bookshop_*.deb 2>/dev/null | head -1 || true)
fi
if [ -z "$DEB" ] || [ ! -f "$DEB" ]; then
    echo "no package built (tools/package.sh makes one): skipped"
    exit 77
fi
fail() { echo "FAIL: $*"; exit 1; }

files=$(dpkg-deb -c "$DEB" | awk '{print $1 " " $6}')
has() { grep -qx -- "$1 ./$2" <<<"$files" || fail "missing $1 $2"; }
has -rwxr-xr-x usr/bin/bookshop
has -rwxr-xr-x usr/lib/bookshop/bookshop
has -rwxr-xr-x usr/lib/bookshop/bookshop-makedb
has -rwxr-xr-x usr/lib/bookshop/bookshop-check
has -rwxr-xr-x usr/lib/bookshop/bookshop-readold
has -rwxr-xr-x usr/lib/bookshop/bookshop-import
has -rwxr-xr-x usr/lib/bookshop/bookshop-move
has -rw-r--r-- usr/share/applications/bookshop.desktop
has -rw-r--r-- usr/share/doc/bookshop/copyright
has -rw-r--r-- usr/share/doc/bookshop/changelog.gz
has -rw-r--r-- usr/share/man/man1/bookshop.1.gz
has -rw-r--r-- usr/share/icons/hicolor/scalable/apps/bookshop.svg
for size in 16 24 32 48 64 128 256; do
    has -rw-r--r-- "usr/share/icons/hicolor/${size}x${size}/apps/bookshop.png"
done
# The whole guide, pictures included, exactly as in docs/guide.
(cd "$ROOT/docs/guide" && find . -type f | sed 's|^\./||' | sort) > /tmp/guide-src.$$
grep -o ' ./usr/share/bookshop/guide/.*' <<<"$files" | sed 's| ./usr/share/bookshop/guide/||' | grep -v '/$' | grep . | sort \
    > /tmp/guide-deb.$$ || true
if ! diff -u /tmp/guide-src.$$ /tmp/guide-deb.$$; then
    rm -f /tmp/guide-src.$$ /tmp/guide-deb.$$
    fail "the packaged guide differs from docs/guide"
fi
rm -f /tmp/guide-src.$$ /tmp/guide-deb.$$
# Shop data never in the installed tree.
if grep -Eq 'kbt\.db|配置\.ini|备份' <<<"$files"; then fail "shop data inside the package"; fi

# The launcher starts the installed command, with no fixed folder.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$DEB" "$work"
desktop=$work/usr/share/applications/bookshop.desktop
desktop-file-validate "$desktop" || fail "launcher does not validate"
grep -qx 'Exec=bookshop' "$desktop" || fail "launcher Exec is not bookshop"
grep -q '^Path=' "$desktop" && fail "launcher names a fixed folder"
grep -qx 'Name=墨禾书店管理系统' "$desktop" || fail "launcher name"

depends=$(dpkg-deb -f "$DEB" Depends)
for need in libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 libqt6multimedia6 libssl3 libzip4 \
    'libicu[0-9]+' libsodium23 fonts-wqy-microhei qt6-translations-l10n xdg-utils; do
    grep -Eq "(^|, )$need( |,|$)" <<<"$depends" || fail "Depends lacks $need: $depends"
done
# SQLCipher is built in; Debian's old library must not come along.
grep -q 'libsqlcipher' <<<"$depends" && fail "Depends names Debian's libsqlcipher: $depends"

command -v lintian >/dev/null || fail "lintian is not installed (tools/setup.sh installs it)"
report=$(lintian --allow-root "$DEB" 2>&1 || true)
echo "$report"
grep -q '^E: ' <<<"$report" && fail "lintian reports errors"
echo "package ok: $DEB"
