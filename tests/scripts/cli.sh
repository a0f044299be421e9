#!/usr/bin/env bash
# The command line of the built editor: help and version text byte for byte,
# which option decides, refused arguments and the exit statuses.
# Usage: bash cli.sh <path-to-ostrel> <repo-top>
# Nothing here opens a window or reaches the editing loop: every run ends
# while the command line is read, or before a video mode is set.
set -uo pipefail
bin=$1
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The runs that get as far as opening the level file take its journal lock:
# a home of our own keeps that out of the real one.
export HOME=$work/home
mkdir -p "$HOME"
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# run NAME ARGS...: runs the editor with a time limit, keeping its standard
# output, standard error and exit status in $work/NAME.{out,err,rc}.
run() {
    local name=$1
    shift
    timeout 10 "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null
    echo $? >"$work/$name.rc"
}

expect_rc() {
    local name=$1 want=$2 got
    got=$(cat "$work/$name.rc")
    [ "$got" = "$want" ] || fail "$name: exit status $got, expected $want"
}

expect_out() {
    local name=$1 want=$2
    cmp -s "$work/$name.out" "$want" || {
        fail "$name: standard output differs"
        diff <(od -c "$want") <(od -c "$work/$name.out") | head -20
    }
}

# The help's own six lines come first, byte for byte; lines about further
# options may follow them.
expect_help() {
    local name=$1 want=$2
    head -n 6 "$work/$name.out" | cmp -s - "$want" || {
        fail "$name: standard output differs"
        diff <(od -c "$want") <(od -c "$work/$name.out") | head -20
    }
}

# One line on the standard error stream, nothing on the standard output.
expect_one_error_line() {
    local name=$1 lines
    lines=$(wc -l <"$work/$name.err")
    [ "$lines" = 1 ] || fail "$name: $lines lines on standard error, expected 1"
    [ -s "$work/$name.out" ] && fail "$name: wrote to standard output"
    [ "$(tail -c 1 "$work/$name.err" | od -An -c | tr -d ' ')" = '\n' ] ||
        fail "$name: error line does not end the stream"
}

help_for() {
    printf 'Example of usage: %s --nosound -l levelfile.lvl -d demo.dmo\n' "$1"
    printf ' Switches:\n'
    printf '   -f, --fullscreen    Toggle fullscreen/windowed\n'
    printf '   -l  <file>          Load level from <file>\n'
    printf '   -h, --help          Display this help screen\n'
    printf '   --version           Display version no.\n'
}
help_for "$bin" >"$work/help.want"
printf 'Ostrel ver. 1.2 \n' >"$work/version.want"

# Help and version, and whichever comes first decides.
for args in "-h" "--help" "-h --version" "--nosound -f -l x.lvl --help" "-f --help --version"; do
    name="help[$args]"
    # shellcheck disable=SC2086
    run "$name" "$bin" $args
    expect_rc "$name" 0
    expect_help "$name" "$work/help.want"
    [ -s "$work/$name.err" ] && fail "$name: wrote to standard error"
done
for args in "--version" "--version -h" "-f -l x.lvl --version --help"; do
    name="version[$args]"
    # shellcheck disable=SC2086
    run "$name" "$bin" $args
    expect_rc "$name" 0
    expect_out "$name" "$work/version.want"
done

# The help names the program as it was invoked.
mkdir -p "$work/other place"
cp "$bin" "$work/other place/renamed"
run renamed "$work/other place/renamed" --help
help_for "$work/other place/renamed" >"$work/renamed.want"
expect_rc renamed 0
expect_help renamed "$work/renamed.want"

# "-l" as the last argument, and a name longer than the editor can hold.
run l-last "$bin" -f -l
expect_one_error_line l-last
[ "$(cat "$work/l-last.rc")" != 0 ] || fail "l-last: exit status 0"
long=$(printf 'n%.0s' $(seq 300))
run l-long "$bin" -l "$long.lvl" -f
expect_one_error_line l-long
[ "$(cat "$work/l-long.rc")" != 0 ] || fail "l-long: exit status 0"
# Help and version still answer after a name too long, as after any option.
run l-long-help "$bin" -l "$long.lvl" --help
expect_rc l-long-help 0
expect_help l-long-help "$work/help.want"
run l-long-version "$bin" -l "$long.lvl" --version
expect_rc l-long-version 0
expect_out l-long-version "$work/version.want"

# The media library cannot start: status 1 with one line.
SDL_VIDEODRIVER=no-such-driver run no-driver "$bin"
expect_rc no-driver 1
expect_one_error_line no-driver
grep -q "^Couldn't initialize SDL: " "$work/no-driver.err" ||
    fail "no-driver: unexpected message: $(cat "$work/no-driver.err")"

# No display at all: the editor stops with status 1 and one line on the
# standard error stream, before any video mode is set; it never hangs. No
# text-art driver is started on its own: standard output (the terminal)
# stays empty, with a TERM that such a driver would draw on.
env -u DISPLAY -u SDL_VIDEODRIVER SDL_FBDEV=/nonexistent TERM=xterm \
    timeout 10 "$bin" >"$work/no-display.out" 2>"$work/no-display.err" </dev/null
echo $? >"$work/no-display.rc"
expect_rc no-display 1
expect_one_error_line no-display
grep -q "needs a graphical display" "$work/no-display.err" ||
    fail "no-display: unexpected message: $(cat "$work/no-display.err")"

# A text-art driver asked for by name still starts (where the library has
# one): the editor runs until the time-out asks it to end.
env -u DISPLAY SDL_VIDEODRIVER=caca TERM=xterm \
    timeout 3 "$bin" >"$work/caca.out" 2>"$work/caca.err" </dev/null
echo $? >"$work/caca.rc"
if ! grep -q "^Couldn't initialize SDL: " "$work/caca.err"; then
    [ "$(cat "$work/caca.rc")" != 1 ] || fail "caca: refused: $(cat "$work/caca.err")"
    [ -s "$work/caca.out" ] || fail "caca: the asked-for text driver drew nothing"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "command line: all checks passed"
