#!/bin/sh
# The several-counters benchmark at a tiny size, so that it cannot rot: a
# generated shop of 2,000 rentals moved onto the tests' server, one and two
# counters for two seconds each and one counter on the file. Checks the
# report's shape and that the shop adds up after every run; no times.
# usage: counters_smoke.sh <build folder> <the tests' server folder>
set -eu
bin="$1"
server="$2"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$bin/bookshop-bench" counters "$dir/shop" --rentals 2000 --counters 1,2 --seconds 2 \
    --server "$server" --user shop_test >"$dir/out.txt"
cat "$dir/out.txt"
fail() {
    echo "$1" >&2
    exit 1
}
grep -q '^preparation: moved [0-9]* rows onto the server in ' "$dir/out.txt" || fail "no preparation line"
# The file's run and the server's two, each checked afterwards.
[ "$(grep -c '^kept figures verified; balances add up' "$dir/out.txt")" -eq 3 ] || fail "a run was not checked"
for run in 'file, 1 counter(s)' 'server, 1 counter(s)' 'server, 2 counter(s)'; do
    grep -q "^$run, " "$dir/out.txt" || fail "no run: $run"
done
# Every run times the whole mix.
for op in 'load member' 'load book' 'rent' 'return and settle' 'top up' 'open the rental list' \
    'search rentals by title'; do
    [ "$(grep -c "^| $op | [0-9]* | " "$dir/out.txt")" -eq 3 ] || fail "not timed in every run: $op"
    grep -q "^| $op | [0-9.—]* / [0-9.—]* ms | [0-9.—]* / [0-9.—]* ms | [0-9.—]* / [0-9.—]* ms | " "$dir/out.txt" ||
        fail "not in the summary: $op"
done
grep -q '^| server, 2 | [0-9.]* |$' "$dir/out.txt" || fail "no steps per second"
