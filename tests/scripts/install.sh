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
# The shipped data goes along unchanged, and nothing else: the install
# names its files, so a level file of the user's own in data/ stays out.
# The shipped files are those the repository keeps in data/.
data=$prefix/share/games/ostrel
(cd "$data" && find . -type f | sed 's|^\./||' | sort) >"$prefix/installed"
if git -C "$top" ls-files --error-unmatch data >/dev/null 2>&1; then
    git -C "$top" ls-files data | sed 's|^data/||' | sort >"$prefix/tracked"
    if ! diff "$prefix/tracked" "$prefix/installed" >"$prefix/data.diff"; then
        echo "FAIL: the installed data is not data/'s tracked files:"
        cat "$prefix/data.diff"
        failures=$((failures + 1))
    fi
fi
while read -r f; do
    cmp -s "$top/data/$f" "$data/$f" || echo "FAIL: data file $f"
done <"$prefix/installed" | tee "$prefix/data-failures"
[ -s "$prefix/data-failures" ] && failures=$((failures + 1))
# The installed editor still answers on its own.
out=$(SDL_VIDEODRIVER=dummy "$prefix/games/ostrel" --version)
[ "$out" = "Ostrel ver. 1.2 " ] || { echo "FAIL: installed binary says '$out'"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] || exit 1
echo "install: all checks passed"
