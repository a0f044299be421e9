#!/usr/bin/env bash
# data/tavrik.lvl is exactly what tools/mklevels writes, so the sample
# levels are changed in the program and the file is made again from it.
# Usage: bash samples.sh <path-to-ostrel> <repo-top>
set -euo pipefail
bin=$1
top=$2
mklevels=$(dirname "$bin")/tools/mklevels
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$mklevels" "$out"
if ! cmp "$out" "$top/data/tavrik.lvl"; then
    echo "FAIL: data/tavrik.lvl differs from what mklevels writes;"
    echo "      run: build/tools/mklevels data/tavrik.lvl"
    diff "$out" "$top/data/tavrik.lvl" | head -20
    exit 1
fi
echo "sample levels: the shipped file is the generated one"
