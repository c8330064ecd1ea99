#!/usr/bin/env bash
# The format and lint check: clang-format (the repository's .clang-format) and
# clang-tidy (the repository's .clang-tidy) over the C++ files changed and not
# yet committed; over those changed since a revision with STYLE_BASE=<rev>
# (STYLE_BASE=main: the whole branch); over every file with STYLE_ALL=1
# (clang-tidy is then slow: every file is parsed once). STYLE_FIX=1 rewrites
# the chosen files with clang-format instead of checking them.
# Usage: style_check.sh <source dir> <build dir>.
set -euo pipefail
source_dir=$1
build_dir=$2
cd "$source_dir"

if ! command -v clang-format >/dev/null || ! command -v clang-tidy >/dev/null; then
    echo "clang-format or clang-tidy is missing (tools/setup.sh installs them)"
    exit 77
fi

# The floor checks' sources are compiled only to fail; they are not the tree's code.
chosen() {
    if [[ ${STYLE_ALL:-0} == 1 ]]; then
        if git rev-parse --git-dir >/dev/null 2>&1; then
            git ls-files --cached --others --exclude-standard -- "$@"
        else
            find src tests tools -type f \( -name '*.cpp' -o -name '*.h' \)
        fi
    elif git rev-parse --git-dir >/dev/null 2>&1; then
        git diff --name-only --diff-filter=ACMR "${STYLE_BASE:-HEAD}" -- "$@"
        git ls-files --others --exclude-standard -- "$@"
    fi | grep -v '^tests/floors/' | sort -u | while read -r f; do [[ -f $f ]] && echo "$f"; done
}

mapfile -t formatted < <(chosen 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' 'tools/*.h')
echo "clang-format: ${#formatted[@]} files"
if ((${#formatted[@]})); then
    if [[ ${STYLE_FIX:-0} == 1 ]]; then
        clang-format -i "${formatted[@]}"
        exit 0
    fi
    clang-format --dry-run -Werror "${formatted[@]}"
fi

# Only files the build compiles have a compile command to be checked with.
mapfile -t sources < <(chosen 'src/*.cpp' 'tests/*.cpp' 'tools/*.cpp')
checked=()
for f in "${sources[@]}"; do
    grep -qF "$PWD/$f\"" "$build_dir/compile_commands.json" && checked+=("$f")
done
echo "clang-tidy: ${#checked[@]} files"
if ((${#checked[@]})); then
    clang-tidy -p "$build_dir" --quiet --warnings-as-errors='*' "${checked[@]}"
fi
