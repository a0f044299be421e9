#!/usr/bin/env bash
# Two builds of the editor draw the same pictures: every level of every
# level file in data/ and tests/fixtures/ by --render, at each --shades
# setting, one level of each file enlarged, and each file's contact sheet.
# The pictures must hold the same pixels (read back as RGB); the files may
# differ in their bytes (another compression), but the new ones together
# must stay within 10 % of the old ones' size. Run it before and after a
# change of the drawing or of the PNG writer, the old build from main:
#
#   bench/render_same.sh OLD-OSTREL NEW-OSTREL
#
# Both are started in data/, as a build with the data directory "." needs,
# with a HOME of their own. The status is 0 when every picture is the same.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
old=$(realpath "$1")
new=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
mkdir -p "$HOME"
command -v convert >/dev/null || { echo "ImageMagick's convert is needed"; exit 2; }
cd "$top/data"

pictures=0
same_bytes=0
differ=0
old_size=0
new_size=0
# Renders with both builds; a picture only the old build could make (or
# only the new one) is a difference too.
compare() {
    local name=$1
    shift
    local a=$work/old.png b=$work/new.png
    rm -f "$a" "$b"
    local sa=0 sb=0
    "$old" --render "$@" -o "$a" >/dev/null 2>&1 || sa=$?
    "$new" --render "$@" -o "$b" >/dev/null 2>&1 || sb=$?
    if [ "$sa" -ne "$sb" ]; then
        echo "DIFFER: $name: status $sa before, $sb now"
        differ=$((differ + 1))
        return
    fi
    [ "$sa" -eq 0 ] || return 0
    pictures=$((pictures + 1))
    old_size=$((old_size + $(stat -c %s "$a")))
    new_size=$((new_size + $(stat -c %s "$b")))
    if cmp -s "$a" "$b"; then
        same_bytes=$((same_bytes + 1))
        return
    fi
    if ! cmp -s <(convert "$a" -depth 8 rgb:-) <(convert "$b" -depth 8 rgb:-); then
        echo "DIFFER: $name: other pixels"
        differ=$((differ + 1))
    fi
}

# The sample levels again over every kind of background: none, an opaque
# picture, a see-through one, a tile of a few pixels, one that is missing,
# and a file that is no picture.
kinds="- img/bg/stones.bmp $top/tests/fixtures/render/half-green.png $top/tests/fixtures/check/tile.bmp
    missing.bmp $top/tests/fixtures/check/notimage.bmp"
n=0
for kind in $kinds; do
    n=$((n + 1))
    awk -v k="$kind" '/^background=/ { next } { print } /^>/ && k != "-" { print "background=" k }' \
        tavrik.lvl >"$work/kind$n.lvl"
done

files=$(cd "$top" && find data tests/fixtures -name '*.lvl' | sort)
files="$files $(cd "$work" && ls kind*.lvl)"
for f in $files; do
    path=$top/$f
    [ -f "$path" ] || path=$work/$f
    # One more than the markers, capped at the set's hundred slots: a level
    # past the last is refused by both.
    count=$(grep -c '^>' "$path" || true)
    [ "$count" -lt 100 ] || count=99
    for shades in none transparent solid; do
        for ((level = 0; level <= count; level++)); do
            compare "$f level $level, shades $shades" "$path" --level "$level" --shades "$shades"
        done
        compare "$f sheet, shades $shades" "$path" --shades "$shades"
    done
    compare "$f level 0 at scale 2" "$path" --level 0 --scale 2
done

ratio=$(awk -v a="$new_size" -v b="$old_size" 'BEGIN { printf "%.3f", b ? a / b : 1 }')
echo "$pictures pictures, $same_bytes of them the same bytes; $differ differ"
echo "size of the new pictures against the old: $new_size / $old_size bytes = $ratio"
[ "$differ" -eq 0 ] && awk -v r="$ratio" 'BEGIN { exit !(r >= 0.9 && r <= 1.1) }'
