#!/bin/sh
# The benchmark program at a tiny size, so that it cannot rot: a generated shop
# of 1,000 rentals and one pass of every paired measurement.
set -eu
bin="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$bin/bookshop-bench" generate "$dir/shop" --rentals 1000
"$bin/bookshop-bench" run "$dir/shop" --runs 1 --write "$dir/PERFORMANCE.md" >"$dir/out.txt"
cat "$dir/out.txt"
# Header, 9 rows per list, 3 of the rental desk, statistics and clearing,
# 2 backup, restore, 2 compaction, 4 of the start.
rows=$(grep -c '^| ' "$dir/out.txt")
if [ "$rows" -ne 42 ]; then
    echo "expected 42 table lines, got $rows" >&2
    exit 1
fi
if grep -q 'failed' "$dir/out.txt"; then
    echo "a measurement failed" >&2
    exit 1
fi
grep -q '^| rentals: page at the last ' "$dir/PERFORMANCE.md"
grep -q '^| start to the login window, this shop' "$dir/PERFORMANCE.md"
