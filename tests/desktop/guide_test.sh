#!/usr/bin/env bash
# The user guide: every picture a page names is in docs/guide/pictures and is
# one the pictures tool renders (none drawn by hand), no picture lies unused,
# and every page a link names exists.
#   tests/desktop/guide_test.sh <build folder>
set -euo pipefail
BUILD=$1
GUIDE=$(cd "$(dirname "$0")/../../docs/guide" && pwd)
rendered=$(mktemp -d)
trap 'rm -rf "$rendered"' EXIT
QT_QPA_PLATFORM=offscreen "$BUILD/bookshop-shots" "$rendered" >/dev/null
status=0
named=$(grep -oh 'src="[^"]*"' "$GUIDE"/*.html | sed 's/^src="//; s/"$//' | sort -u)
[ -n "$named" ] || { echo "the guide names no pictures"; exit 1; }
for picture in $named; do
    case $picture in
    pictures/*.png) ;;
    *) echo "picture outside pictures/: $picture"; status=1; continue ;;
    esac
    [ -f "$GUIDE/$picture" ] || { echo "missing $picture (tools/guide-pictures.sh renders it)"; status=1; }
    [ -f "$rendered/${picture#pictures/}" ] || { echo "$picture is no window the pictures tool renders"; status=1; }
done
for file in "$GUIDE"/pictures/*; do
    grep -qx "pictures/$(basename "$file")" <<<"$named" || { echo "unused picture $file"; status=1; }
done
for page in $(grep -oh 'href="[^"#:]*"' "$GUIDE"/*.html | sed 's/^href="//; s/"$//' | sort -u); do
    [ -f "$GUIDE/$page" ] || { echo "link to a missing page: $page"; status=1; }
done
[ $status -eq 0 ] && echo "guide ok"
exit $status
