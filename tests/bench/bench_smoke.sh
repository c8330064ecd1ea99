#!/bin/sh
# The benchmark program at a tiny size, so that it cannot rot: a generated shop
# of 1,000 rentals and one pass of every paired measurement.
set -eu
bin="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$bin/bookshop-bench" generate "$dir/shop" --rentals 1000
# No cold starts here: emptying the page cache would slow everything else on the machine.
"$bin/bookshop-bench" run "$dir/shop" --runs 1 --no-cold --write "$dir/PERFORMANCE.md" >"$dir/out.txt"
cat "$dir/out.txt"
# Header, 8 rows per list and a counter click of rentals, 4 of the rental
# desk, statistics, clearing, backup, restore, compaction, the import, 4 of the start.
rows=$(grep -c '^| ' "$dir/out.txt")
if [ "$rows" -ne 40 ]; then
    echo "expected 40 table lines, got $rows" >&2
    exit 1
fi
if grep -q 'failed' "$dir/out.txt"; then
    echo "a measurement failed" >&2
    exit 1
fi
grep -q '^| rentals: the last page, after the one before it ' "$dir/PERFORMANCE.md"
grep -q '^| rentals: search matching nothing, as the window runs it, first page ' "$dir/PERFORMANCE.md"
grep -q '^| start to the login window, warm, this shop' "$dir/PERFORMANCE.md"
grep -q "^| import of an old shop's Access file" "$dir/PERFORMANCE.md"
