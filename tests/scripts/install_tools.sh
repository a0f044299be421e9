#!/usr/bin/env bash
# A system install, used as a player or designer would: a build made for the
# install (its data directory is the installed data folder), installed into a
# scratch prefix; the installed binary then checks and draws the installed
# sample levels from an unrelated directory, with no display. The manual,
# the desktop entry and the icon must be in their places.
# Usage: bash install_tools.sh <path-to-ostrel> <repo-top>
set -euo pipefail
top=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/usr
cmake -S "$top" -B "$work/build" -DOSTREL_SYSTEM_INSTALL=ON -DOSTREL_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build "$work/build" -j"$(nproc)" --target ostrel >/dev/null
cmake --install "$work/build" --prefix "$prefix" >/dev/null

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for f in games/ostrel share/games/ostrel/tavrik.lvl share/games/ostrel/img/icon.bmp \
    share/man/man6/ostrel.6 share/applications/ostrel.desktop \
    share/icons/hicolor/32x32/apps/ostrel.png share/icons/hicolor/64x64/apps/ostrel.png; do
    [ -f "$prefix/$f" ] || fail "$f not installed"
done
grep -qx 'Exec=ostrel' "$prefix/share/applications/ostrel.desktop" || fail "desktop entry runs something else"
grep -qx 'Icon=ostrel' "$prefix/share/applications/ostrel.desktop" || fail "desktop entry shows another icon"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/ostrel.desktop" || fail "desktop entry does not validate"
fi
# The desktop icons are the window icon, at its size and pixel-doubled.
if command -v compare >/dev/null; then
    for size in 32 64; do
        convert "$top/data/img/icon.bmp" -filter point -resize ${size}x${size} "$work/icon-$size.png"
        differ=$(compare -metric AE "$work/icon-$size.png" \
            "$prefix/share/icons/hicolor/${size}x${size}/apps/ostrel.png" null: 2>&1 || true)
        [ "$differ" = "0" ] || fail "the ${size}x${size} icon is not data/img/icon.bmp ($differ pixels differ)"
    done
fi
if command -v groff >/dev/null; then
    warnings=$(groff -man -ww -z "$prefix/share/man/man6/ostrel.6" 2>&1)
    [ -z "$warnings" ] || fail "manual page: $warnings"
fi

# From a directory that holds nothing of ours, with no per-user settings.
mkdir "$work/elsewhere"
cd "$work/elsewhere"
export HOME=$work/elsewhere
unset DISPLAY
levels=$prefix/share/games/ostrel/tavrik.lvl
bin=$prefix/games/ostrel

if ! out=$("$bin" --check "$levels" 2>&1); then
    fail "--check of the installed sample levels: $out"
fi

# PNG width and height, from the header's first chunk.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }'; }

# Relative names are this directory's, though the render works in the data folder.
cp "$levels" mine.lvl
out=$("$bin" --render mine.lvl -o one.png --level 0 2>&1) || fail "--render --level 0: $out"
[ -z "$out" ] || fail "--render --level 0 said: $out" # every image found in the data folder
[ -f one.png ] && [ "$(png_size one.png)" = "400x400" ] || fail "one.png is not a 400x400 PNG"

count=$(grep -c '^>.*-$' "$levels")
columns=$((count < 10 ? count : 10))
rows=$(((count + 9) / 10))
want="$((8 + columns * 208))x$((8 + rows * 220))"
out=$("$bin" --render "$levels" -o sheet.png 2>&1) || fail "--render sheet: $out"
[ -z "$out" ] || fail "--render sheet said: $out"
[ -f sheet.png ] && [ "$(png_size sheet.png)" = "$want" ] || fail "sheet.png is not $want"

[ "$failures" -eq 0 ] || exit 1
echo "install_tools: all checks passed"
