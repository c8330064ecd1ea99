#!/usr/bin/env bash
# Renders the user guide's pictures from the real windows with the pictures
# tool and puts the ones the guide names into docs/guide/pictures/.
#   tools/guide-pictures.sh [build folder]      (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
cmake --build "$BUILD" --target bookshop-shots >/dev/null
rendered=$(mktemp -d)
trap 'rm -rf "$rendered"' EXIT
QT_QPA_PLATFORM=offscreen "$BUILD/bookshop-shots" "$rendered" >/dev/null
GUIDE=docs/guide
mkdir -p "$GUIDE/pictures"
rm -f "$GUIDE"/pictures/*.png
for name in $(grep -oh 'pictures/[^"]*\.png' "$GUIDE"/*.html | sort -u); do
    [ -f "$rendered/${name#pictures/}" ] || { echo "the pictures tool renders no ${name#pictures/}" >&2; exit 1; }
    cp "$rendered/${name#pictures/}" "$GUIDE/$name"
done
ls "$GUIDE/pictures"
