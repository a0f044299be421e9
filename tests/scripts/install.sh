#!/usr/bin/env bash
# "cmake --install" lays the editor out as a Debian game package: the
# binary in games/, its data in share/games/ostrel/.
# Usage: bash install.sh <path-to-ostrel> <repo-top>
set -euo pipefail
bin=$1
top=$2
build=$(dirname "$bin")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

failures=0
for f in games/ostrel share/games/ostrel/tavrik.cfg share/games/ostrel/tavrik.lvl; do
    [ -f "$prefix/$f" ] || { echo "FAIL: $f not installed"; failures=$((failures + 1)); }
done
[ -x "$prefix/games/ostrel" ] || { echo "FAIL: games/ostrel not executable"; failures=$((failures + 1)); }
# Every file of the data folder goes along, unchanged.
(cd "$top/data" && find . -type f) | while read -r f; do
    cmp -s "$top/data/$f" "$prefix/share/games/ostrel/$f" || echo "FAIL: data file $f"
done | tee "$prefix/data-failures"
[ -s "$prefix/data-failures" ] && failures=$((failures + 1))
# The installed editor still answers on its own.
out=$(SDL_VIDEODRIVER=dummy "$prefix/games/ostrel" --version)
[ "$out" = "Ostrel ver. 1.2 " ] || { echo "FAIL: installed binary says '$out'"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] || exit 1
echo "install: all checks passed"
