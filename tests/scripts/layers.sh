#!/usr/bin/env bash
# The layers are kept by the linker: a platform file that calls up into the
# editing loop must fail the build, at the platform's check library, with
# the call it made. Builds a tree of its own with that one call added.
# Usage: bash layers.sh <path-to-ostrel> <repo-top>
set -euo pipefail
top=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cmake -S "$top" -B "$out" -DOSTREL_TESTS=OFF -DOSTREL_LAYER_PROBE=ON >/dev/null
if cmake --build "$out" -j2 --target ostrel_platform_check >"$out/build.log" 2>&1; then
    echo "FAIL: the platform layer linked a call up into the editing loop"
    exit 1
fi
if ! grep -q "undefined reference to \`Edit()'" "$out/build.log"; then
    echo "FAIL: the build failed, but not at the call against the grain:"
    tail -20 "$out/build.log"
    exit 1
fi
echo "layers: a call from the platform up to the editing loop fails to link"
