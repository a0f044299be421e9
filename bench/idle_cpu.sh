#!/usr/bin/env bash
# Processor use of the idle editor: the real binary in a real X window
# (Xvfb), 20 s in each of ten states: the editing loop, the pointer
# resting on a cell whose message the bar shows, the effector view on, the
# overview (its grid, its list and its find entry), an open text entry, the
# message editor, the background chooser, and a stamp held with its preview
# under the resting pointer. The overview is opened with Tab (its list with
# l, its find entry with /) and the dialogs by clicking their command bar
# items with xdotool, and a pixel of a screenshot confirms each one is on
# screen before its
# measurement. IDLE_SCALES (default "1") names the window scales to run,
# each in an editor of its own started with --scale; the positions scale
# with it.
#
# Usage: idle_cpu.sh OSTREL_BINARY DATA_DIR [ROWS_FILE]
# Prints one tab-separated row per state (figure, measured, floor, ratio,
# budget, verdict) and appends them to ROWS_FILE when given.
# IDLE_SECONDS overrides the 20 s.
set -euo pipefail

bin=$(realpath "$1")
data=$(realpath "$2")
rows=${3:-/dev/null}
seconds=${IDLE_SECONDS:-20}
budget=0.5 # percent of one core

work=$(mktemp -d)
xvfb_pid=""
ed_pid=""
cleanup() {
    [ -n "$ed_pid" ] && kill "$ed_pid" 2>/dev/null || true
    sleep 0.2
    [ -n "$ed_pid" ] && kill -9 "$ed_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A display of our own; -displayfd picks a free number.
Xvfb -displayfd 3 -screen 0 1800x1700x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
export DISPLAY=":$(head -n1 "$work/display")"
unset SDL_VIDEODRIVER
export HOME="$work" # no personal settings

# start SCALE: the editor in a window of that scale, its window in $win.
start() {
    (cd "$data" && exec "$bin" --scale "$1") >"$work/editor.log" 2>&1 &
    ed_pid=$!
    win=""
    for _ in $(seq 100); do
        win=$(xdotool search --name '^Ostrel' 2>/dev/null | head -n1 || true)
        [ -n "$win" ] && break
        sleep 0.1
    done
    if [ -z "$win" ]; then
        echo "idle_cpu: the editor's window did not appear" >&2
        cat "$work/editor.log" >&2
        exit 1
    fi
    sleep 1 # let start-up finish
}

# stop: ends the editor (twice: the first may only bring up a question).
stop() {
    kill "$ed_pid" 2>/dev/null || true
    sleep 0.3
    kill "$ed_pid" 2>/dev/null || true
    wait "$ed_pid" 2>/dev/null || true
    ed_pid=""
    sleep 0.3
}

ticks_per_s=$(getconf CLK_TCK)

# utime + stime of the editor, in clock ticks.
cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$ed_pid/stat"
}

# Run time from the scheduler, in nanoseconds (finer than the ticks).
cpu_ns() {
    awk '{ print $1 }' "/proc/$ed_pid/schedstat"
}

# The colour of one window pixel as "r,g,b".
pixel() {
    local x=$(($1 * scale)) y=$(($2 * scale))
    import -window "$win" "$work/shot.png" 2>/dev/null
    convert "$work/shot.png" -format "%[fx:int(255*p{$x,$y}.r)],%[fx:int(255*p{$x,$y}.g)],%[fx:int(255*p{$x,$y}.b)]" info:
}

click() {
    xdotool mousemove --window "$win" $(($1 * scale)) $(($2 * scale))
    sleep 0.1
    xdotool mousedown 1
    sleep 0.08
    xdotool mouseup 1
    sleep 0.5
}

key() {
    xdotool key --window "$win" "$1" 2>/dev/null
    sleep 0.5
}

# measure NAME [X Y R,G,B]: the pixel, when given, must show that the state
# is on screen; then the editor's processor time over the measured span.
measure() {
    local name=$1
    [ "$scale" != 1 ] && name="$name, scale $scale"
    if [ $# -ge 4 ]; then
        local seen
        seen=$(pixel "$2" "$3")
        if [ "$seen" != "$4" ]; then
            printf '%s\t%s\t-\t-\t< %s%% of a core\tMISS\n' "$name" "did not open (pixel $seen)" "$budget" |
                tee -a "$rows"
            return
        fi
    fi
    local t0 n0 t1 n1 start end
    start=$(date +%s.%N)
    t0=$(cpu_ticks)
    n0=$(cpu_ns)
    sleep "$seconds"
    t1=$(cpu_ticks)
    n1=$(cpu_ns)
    end=$(date +%s.%N)
    awk -v name="$name" -v t0="$t0" -v t1="$t1" -v n0="$n0" -v n1="$n1" -v s="$start" \
        -v e="$end" -v hz="$ticks_per_s" -v budget="$budget" 'BEGIN {
        wall = e - s
        pct = 100 * (t1 - t0) / hz / wall
        fine = 100 * (n1 - n0) / 1e9 / wall
        verdict = (pct < budget && fine < budget) ? "PASS" : "MISS"
        printf "%s\t%.2f%% (%d ticks in %.0f s)\tscheduler: %.3f%%\t-\t< %s%% of a core\t%s\n",
            name, pct, t1 - t0, wall, fine, budget, verdict
    }' | tee -a "$rows"
}

for scale in ${IDLE_SCALES:-1}; do
    start "$scale"
    # The board stays under the pointer while nothing happens.
    xdotool mousemove --window "$win" $((200 * scale)) $((200 * scale))
    sleep 0.5
    measure "Idle CPU: editing loop"

    # Resting on cell (2, 1) of the shipped level 0, which points to message
    # 0: the bar shows "T0: ..." in place of its items (the T's top bar lies
    # where the items' N has a gap).
    xdotool mousemove --window "$win" $((50 * scale)) $((30 * scale))
    sleep 0.5
    measure "Idle CPU: pointer on a cell with a message" 5 402 "250,250,250"
    key v # the effector view, "E view on" on the status line
    measure "Idle CPU: effector view on" 352 401 "200,200,200"
    key v
    xdotool mousemove --window "$win" $((200 * scale)) $((200 * scale))
    sleep 0.5

    key Tab # the overview; the shipped set leaves slot 99 empty and dark
    measure "Idle CPU: overview open" 380 380 "20,20,20"
    key l # the list view: the line between its two columns
    measure "Idle CPU: overview list view open" 199 200 "70,70,70"
    key slash # the find entry on the bar
    measure "Idle CPU: overview find entry open" 100 405 "100,55,55"
    key Escape
    key l
    key Tab

    click 20 405 # Name|
    measure "Idle CPU: text entry open" 390 240 "55,55,55"
    key Escape

    click 175 405 # Msg|
    measure "Idle CPU: message editor open" 390 95 "100,100,100"
    key Escape

    click 135 405 # BgImg|
    measure "Idle CPU: background chooser open" 195 195 "32,32,32"
    key Return

    # A right drag from cell (1, 1) to (3, 2) captures a stamp; resting on
    # cell (10, 10), its preview's white outline starts at that cell's corner.
    xdotool mousemove --window "$win" $((30 * scale)) $((30 * scale))
    sleep 0.1
    xdotool mousedown 3
    sleep 0.08
    xdotool mousemove --window "$win" $((50 * scale)) $((50 * scale))
    sleep 0.1
    xdotool mousemove --window "$win" $((70 * scale)) $((50 * scale))
    sleep 0.1
    xdotool mouseup 3
    sleep 0.3
    xdotool mousemove --window "$win" $((205 * scale)) $((205 * scale))
    sleep 0.5
    measure "Idle CPU: stamp held, pointer on the board" 200 200 "255,255,255"
    stop
done
