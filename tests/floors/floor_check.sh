#!/bin/sh
# The floors are enforced by the build: a file of a floor that includes a
# header of a floor above it (or beside it) does not compile, while one using
# its own floor and those below does.
#   floor_check.sh <build folder>
set -u
build=$1
status=0
out=$(cmake --build "$build" --target floor_probe_level 2>&1) || {
    echo "a floor cannot use the floors below it:" >&2
    echo "$out" >&2
    status=1
}
for probe in climb:rental/RentalDesk.h beside:members/MemberAccounts.h; do
    target=floor_probe_${probe%%:*}
    header=${probe#*:}
    if out=$(cmake --build "$build" --target "$target" 2>&1); then
        echo "$target built: $header is reachable from a floor that must not see it" >&2
        status=1
    elif ! printf '%s' "$out" | grep -q "$header: No such file"; then
        echo "$target failed for another reason than the unreachable $header:" >&2
        echo "$out" >&2
        status=1
    fi
done
exit $status
