#!/usr/bin/env bash
# Builds the Debian package of the program: a Release build of only what the
# package holds, then cpack. Prints the .deb's path as its last line.
#   tools/package.sh [build folder]      (default build-package)
# Install it with: apt install ./build-package/bookshop_1.0_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-package}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSHOP_TESTS=OFF -DSHOP_PACKAGE=ON >/dev/null
cmake --build "$BUILD" --parallel "${JOBS:-$(nproc)}" --target bookshop bookshop-makedb bookshop-check bookshop-readold bookshop-import bookshop-move package-files
rm -f "$BUILD"/bookshop_*.deb
(cd "$BUILD" && cpack -G DEB >/dev/null)
ls "$(realpath "$BUILD")"/bookshop_*.deb
