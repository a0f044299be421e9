#!/usr/bin/env bash
# A background in another format than BMP (here PNG) loads in the built
# editor, which opens the image library only when such an image comes; a
# file that is no image still fails to load. --check loads each background
# as activation does and says when one does not load.
# Usage: bash image_formats.sh <path-to-ostrel> <repo-top>
set -euo pipefail
bin=$1
top=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" # the data directory of a default build is the starting folder
mkdir -p img/bg
cp "$top/tests/fixtures/render/half-green.png" img/bg/green.png
echo "not a picture" >img/bg/junk.png
# Level 0 gets the PNG, level 1 the junk, the others none.
awk '/^background=/ { next } /^name=/ && n < 2 { print; print "background=img/bg/" (n++ == 0 ? "green" : "junk") ".png"; next } { print }' \
    "$top/data/tavrik.lvl" >levels.lvl
HOME=$work "$bin" --check levels.lvl >check.out 2>&1 || true
failures=0
if grep -q 'green.png' check.out; then
    echo "FAIL: the PNG background does not load:"
    grep 'green.png' check.out
    failures=1
fi
if ! grep -q 'junk.png.*does not load' check.out; then
    echo "FAIL: a file that is no image was taken for one:"
    cat check.out
    failures=1
fi
[ "$failures" -eq 0 ] || exit 1
echo "image formats: a PNG background loads, junk does not"
