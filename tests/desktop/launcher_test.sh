#!/usr/bin/env bash
# The desktop launcher as ./run installs it, into a throw-away data folder:
# it validates, starts the program of the program folder, and the icons exist.
set -euo pipefail
BUILD=$1
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
DATA=$(mktemp -d)
trap 'rm -rf "$DATA"' EXIT
FOLDER="/opt/a shop/书店"
XDG_DATA_HOME=$DATA "$ROOT/tools/install-launcher.sh" "$FOLDER" "$BUILD" >/dev/null
DESKTOP=$DATA/applications/bookshop.desktop
desktop-file-validate "$DESKTOP"
grep -qx 'Exec="/opt/a shop/书店/bookshop"' "$DESKTOP" || { echo "wrong Exec line"; cat "$DESKTOP"; exit 1; }
grep -qx 'Path=/opt/a shop/书店' "$DESKTOP" || { echo "wrong Path line"; exit 1; }
grep -qx 'Name=墨禾书店管理系统' "$DESKTOP" || { echo "wrong Name line"; exit 1; }
grep -qx 'Categories=Office;' "$DESKTOP" || { echo "wrong Categories line"; exit 1; }
for size in 16 32 48 64 128 256; do
    png=$DATA/icons/hicolor/${size}x${size}/apps/bookshop.png
    [ -s "$png" ] || { echo "missing $png"; exit 1; }
    # PNG width and height from the IHDR chunk
    dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
    [ "$dims" = "${size}x${size}" ] || { echo "$png is $dims"; exit 1; }
done
[ -s "$DATA/icons/hicolor/scalable/apps/bookshop.svg" ]
echo "launcher ok"
