#!/bin/sh
# ./run builds only what the shop runs: configured the way ./run configures,
# the build has the program, the database maker, the launcher's icon tool, the
# old-file reader, the moving-in tool and the tool that moves a shop onto a
# server and back, and none of the developer's tools (pictures, style
# preview, benchmark).
#   run_build_test.sh <source folder>
set -eu
src=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
flags=$(sed -n 's/^cmake -S \. -B "\$BUILD" \(.*\)$/\1/p' "$src/run")
if [ -z "$flags" ]; then
    echo "no configure line in run" >&2
    exit 1
fi
eval "cmake -S \"\$src\" -B \"\$dir\" $flags" >/dev/null
status=0
for target in bookshop bookshop-makedb bookshop-check bookshop-readold bookshop-icons bookshop-import bookshop-move; do
    if ! grep -q "^build $target:" "$dir/build.ninja"; then
        echo "./run does not build $target" >&2
        status=1
    fi
done
for target in bookshop-shots bookshop-preview bookshop-bench bookshop-emptydialog; do
    if grep -q "^build $target:" "$dir/build.ninja"; then
        echo "./run builds the developer's $target" >&2
        status=1
    fi
done
exit $status
