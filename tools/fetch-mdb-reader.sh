#!/usr/bin/env bash
# Installs the npm package mdb-reader into third_party/mdb-reader/node_modules
# (ignored by git) for the tests only: a second Access reader that shares no
# code with libmdb, to cross-check the tests' Jet writer. The version is pinned
# in third_party/mdb-reader/package.json and every package of it in
# package-lock.json, whose sha512 integrity npm ci checks before unpacking.
# No install scripts run. Needs npm; no root.
set -euo pipefail
cd "$(dirname "$0")/../third_party/mdb-reader"

if [ -f node_modules/mdb-reader/package.json ] && [ node_modules/.package-lock.json -nt package-lock.json ]; then
    exit 0
fi
command -v npm >/dev/null || { echo "npm is missing: run tools/setup.sh as root first" >&2; exit 1; }
npm ci --ignore-scripts --no-audit --no-fund --silent
echo "mdb-reader $(node -p 'require("./node_modules/mdb-reader/package.json").version') in third_party/mdb-reader"
