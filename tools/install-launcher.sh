#!/usr/bin/env bash
# Puts the program in the desktop menu of the current user: the launcher in
# $XDG_DATA_HOME/applications and the icon in $XDG_DATA_HOME/icons/hicolor
# (XDG_DATA_HOME defaults to ~/.local/share).
#   tools/install-launcher.sh <program folder> <build folder>
set -euo pipefail
cd "$(dirname "$0")/.."
DEST=$1
BUILD=$2
DATA=${XDG_DATA_HOME:-$HOME/.local/share}
mkdir -p "$DATA/applications" "$DATA/icons/hicolor"
QT_QPA_PLATFORM=offscreen "$BUILD/bookshop-icons" "$DATA/icons/hicolor"
# Exec quotes the program's path (a folder may hold blanks); Path is taken as written.
exec_line="\"${DEST//\"/\\\"}/bookshop\""
sed -e "s|@EXEC@|${exec_line//|/\\|}|" -e "s|@PATH@|${DEST//|/\\|}|" \
    resources/desktop/bookshop.desktop.in > "$DATA/applications/bookshop.desktop.tmp"
mv "$DATA/applications/bookshop.desktop.tmp" "$DATA/applications/bookshop.desktop"
if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database -q "$DATA/applications" || true
fi
echo "launcher: $DATA/applications/bookshop.desktop"
