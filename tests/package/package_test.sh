#!/usr/bin/env bash
# The Debian package, made and used as the README says: tools/package.sh
# builds it, lintian finds no error and no warning the README does not
# explain, and its Depends names the package of every library the binary
# links. Then "tools/package.sh --install" installs it on this machine, the
# installed editor answers --version, --check and --render on the installed
# sample levels from a folder that holds nothing of ours (drawing what the
# build tree draws) and opens its window with "ostrel --scale 2", and "tools/package.sh --remove" takes it away again:
# dpkg knows nothing of it and every path it brought is as it was before.
#
# The install needs root or sudo without a password; without either, or
# when the machine has an ostrel package of its own, that part is skipped
# (status 77). Whatever happens, a package this test installed is removed.
# Usage: bash package_test.sh <path-to-ostrel> <repo-top> <package-build-folder>
set -uo pipefail
bin=$1
top=$2
export OSTREL_PACKAGE_BUILD=$3
export OSTREL_JOBS=${OSTREL_JOBS:-2}
work=$(mktemp -d)
installed_here=0
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

cleanup() {
    if [ "$installed_here" -eq 1 ]; then
        bash "$top/tools/package.sh" --remove >/dev/null 2>&1 || echo "FAIL: could not remove the package"
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap "exit 1" INT TERM HUP

if ! deb=$(bash "$top/tools/package.sh" 2>"$work/build.err" | tail -n 1); then
    cat "$work/build.err"
    echo "FAIL: tools/package.sh"
    exit 1
fi
[ -f "$deb" ] || { echo "FAIL: no package at '$deb'"; exit 1; }
version=$(dpkg-parsechangelog -l "$top/dist/changelog" -S Version)
[ "$(basename "$deb")" = "ostrel_${version}_$(dpkg --print-architecture).deb" ] ||
    fail "package named $(basename "$deb")"

# lintian: no error, and every warning is one the README gives a reason for.
if command -v lintian >/dev/null; then
    lintian --tag-display-limit 0 "$deb" >"$work/lintian" 2>/dev/null
    grep '^E:' "$work/lintian" && fail "lintian reports errors"
    for tag in $(sed -n 's/^W: ostrel: \([^ ]*\).*/\1/p' "$work/lintian" | sort -u); do
        grep -q "\`$tag\`" "$top/README.md" || fail "lintian warning $tag is not explained in the README"
    done
else
    fail "lintian is not installed (tools/setup.sh installs it)"
fi

# The laid-out files: the editor, the manual, the desktop entry, the icons,
# the papers, and as data exactly the files the repository keeps in data/.
dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|; s|/$||' | grep . | sort >"$work/paths"
for f in /usr/games/ostrel /usr/share/man/man6/ostrel.6.gz /usr/share/applications/ostrel.desktop \
    /usr/share/icons/hicolor/32x32/apps/ostrel.png /usr/share/icons/hicolor/64x64/apps/ostrel.png \
    /usr/share/doc/ostrel/copyright /usr/share/doc/ostrel/changelog.gz; do
    grep -qx "$f" "$work/paths" || fail "$f is not in the package"
done
if git -C "$top" ls-files --error-unmatch data >/dev/null 2>&1; then
    git -C "$top" ls-files data | sed 's|^data/||' | sort >"$work/tracked"
    dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sed -n 's|^\./usr/share/games/ostrel/||p' |
        sort >"$work/shipped"
    diff "$work/tracked" "$work/shipped" >"$work/data.diff" ||
        fail "the packaged data is not data/'s tracked files: $(cat "$work/data.diff")"
fi

# Depends, from the libraries: each one the binary needs, by its package.
depends=$(dpkg-deb -f "$deb" Depends)
dpkg-deb -x "$deb" "$work/root"
for lib in $(readelf -d "$work/root/usr/games/ostrel" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    path=$(ldconfig -p | awk -v l="$lib" '$1 == l { print $NF; exit }')
    owner=$(dpkg -S "$(realpath "$path")" 2>/dev/null | head -n 1 | cut -d: -f1)
    [ -n "$owner" ] || owner=$(dpkg -S "$path" 2>/dev/null | head -n 1 | cut -d: -f1)
    case ", $depends" in
    *", $owner "* | *", $owner,"* | *", $owner") ;;
    *) fail "Depends ($depends) lacks $owner, the package of $lib" ;;
    esac
done

# From here on the package goes onto this machine.
if [ "$(id -u)" -ne 0 ] && ! sudo -n true 2>/dev/null; then
    [ "$failures" -eq 0 ] || exit 1
    echo "SKIP: installing needs root or sudo without a password"
    exit 77
fi
# Two runs of this test on one machine take turns.
exec 9>"${TMPDIR:-/tmp}/ostrel-package-test.lock"
flock -w 900 9 || { echo "FAIL: another run held the package lock for 15 minutes"; exit 1; }
if dpkg-query -W -f='${Status}\n' ostrel 2>/dev/null | grep -q ' installed$'; then
    [ "$failures" -eq 0 ] || exit 1
    echo "SKIP: an ostrel package is installed here already; it is left alone"
    exit 77
fi
dpkg -L ostrel >/dev/null 2>&1 && fail "dpkg -L ostrel lists files before the install"
# What each path of the package is before: a folder of other packages
# (/usr/games, /usr/share/man/...) must still be there afterwards.
while read -r p; do
    if [ -d "$p" ]; then echo "dir $p"; elif [ -e "$p" ]; then echo "file $p"; else echo "none $p"; fi
done <"$work/paths" >"$work/before"

installed_here=1
if ! bash "$top/tools/package.sh" --install >"$work/install.out" 2>&1; then
    cat "$work/install.out"
    fail "tools/package.sh --install"
fi
dpkg -L ostrel 2>/dev/null | grep . | sort >"$work/listed"
for f in /usr/games/ostrel /usr/share/games/ostrel/tavrik.lvl /usr/share/doc/ostrel/copyright; do
    grep -qx "$f" "$work/listed" || fail "dpkg -L ostrel does not list $f"
done

mkdir "$work/elsewhere"
(
    cd "$work/elsewhere" || exit 1
    export HOME=$work/elsewhere
    unset DISPLAY SDL_VIDEODRIVER
    levels=/usr/share/games/ostrel/tavrik.lvl
    out=$(/usr/games/ostrel --version 2>&1)
    [ "$out" = "Ostrel ver. $version " ] || echo "FAIL: --version says '$out'"
    out=$(/usr/games/ostrel --check "$levels" 2>&1) || echo "FAIL: --check of the installed levels: $out"
    out=$(/usr/games/ostrel --render "$levels" -o one.png --level 0 2>&1) ||
        echo "FAIL: --render: $out"
    [ -z "$out" ] || echo "FAIL: --render said: $out"
    # The build tree's editor draws the same level from data/.
    (cd "$top/data" && SDL_VIDEODRIVER=dummy "$bin" --render tavrik.lvl -o "$work/want.png" --level 0)
    differ=$(compare -metric AE one.png "$work/want.png" null: 2>&1)
    [ "$differ" = 0 ] || echo "FAIL: the installed editor draws level 0 otherwise ($differ pixels)"
    # The README's "ostrel --scale 2", once installed: the editor on the
    # path (/usr/games, where a user's path has it) opens its window twice
    # as large, from any folder, and a SIGTERM ends it with status 0.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=:$(cat "$work/display")
    PATH=/usr/games:$PATH ostrel --scale 2 &
    editor=$!
    size=
    for _ in $(seq 100); do
        id=$(xdotool search --pid "$editor" --name '^Ostrel' 2>/dev/null | head -n1)
        [ -n "$id" ] && size=$(xdotool getwindowgeometry "$id" 2>/dev/null | sed -n 's/.*Geometry: //p')
        [ -n "$size" ] && break
        sleep 0.1
    done
    [ "$size" = 880x820 ] || echo "FAIL: ostrel --scale 2 opened a window of '$size', not 880x820"
    kill -TERM "$editor"
    wait "$editor" || echo "FAIL: ostrel --scale 2 ended with status $? after SIGTERM"
    kill "$xvfb"
    wait "$xvfb" 2>/dev/null
) >"$work/used" 2>&1
cat "$work/used"
grep -q '^FAIL' "$work/used" && failures=$((failures + 1))

bash "$top/tools/package.sh" --remove >"$work/remove.out" 2>&1 || { cat "$work/remove.out"; fail "tools/package.sh --remove"; }
installed_here=0
dpkg -L ostrel >/dev/null 2>&1 && fail "dpkg -L ostrel still lists files after the removal"
while read -r p; do
    if [ -d "$p" ]; then echo "dir $p"; elif [ -e "$p" ]; then echo "file $p"; else echo "none $p"; fi
done <"$work/paths" >"$work/after"
diff "$work/before" "$work/after" >"$work/left.diff" || fail "the removal left this behind: $(cat "$work/left.diff")"

[ "$failures" -eq 0 ] || exit 1
echo "package: all checks passed"
