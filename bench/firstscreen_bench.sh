#!/usr/bin/env bash
# Whole-process start-up to the first complete screen, in a real X window
# (the display in DISPLAY): the editor on the shipped data against the
# floor, a bare SDL 1.2 program that opens the same window and fills it once
# (bench/bare_window.c). Each run is a fresh process from exec on; both end
# at their own first look for input, where bench/first_look.c, preloaded
# into each, ends the process. The editor looks only once its whole screen
# is drawn (board, palettes, command bar, status line). Rounds interleave
# the two; each figure is the median of its rounds.
#
# Usage: bench/firstscreen_bench.sh BUILD-DIR [rows-file]
# BUILD-DIR holds ostrel and bench/ with bare_window and libfirst_look.so
# (a build with -DOSTREL_BENCH=ON). With a rows file, the figure is added to
# it as a row of tools/bench.sh's table. STARTUP_ROUNDS sets the rounds (40).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "$1")
rows_file=${2:-}
[ -n "$rows_file" ] && rows_file=$(realpath "$rows_file")
rounds=${STARTUP_ROUNDS:-40}
budget=1.2
bin=$build/ostrel
bare=$build/bench/bare_window
look=$build/bench/libfirst_look.so
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export HOME=$out # no per-user settings
unset SDL_VIDEODRIVER
cd "$top/data"

# Both must get to their first look (status 0) before they are timed.
LD_PRELOAD=$look "$bin" || { echo "the editor did not reach its first screen"; exit 2; }
LD_PRELOAD=$look "$bare" || { echo "the bare window did not open"; exit 2; }

# Wall time of one run in nanoseconds, from the shell's own clock.
run_ns() {
    local start end
    start=${EPOCHREALTIME/[.,]/}
    LD_PRELOAD=$look "$@" >/dev/null
    end=${EPOCHREALTIME/[.,]/}
    echo $(((end - start) * 1000))
}
: >"$out/bare" >"$out/editor"
for ((i = 0; i < rounds; i++)); do
    run_ns "$bare" >>"$out/bare"
    run_ns "$bin" >>"$out/editor"
done
median_ms() { sort -n "$1" | awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] / 1e6 }'; }
bare_ms=$(median_ms "$out/bare")
editor_ms=$(median_ms "$out/editor")
ratio=$(awk -v a="$editor_ms" -v b="$bare_ms" 'BEGIN { printf "%.2f", a / b }')
printf '%-40s %6s ms\n' "bare SDL window, filled once" "$bare_ms"
printf '%-40s %6s ms  (%sx)\n' "editor, first complete screen" "$editor_ms" "$ratio"
echo "medians of $rounds rounds"
met=MISS
if awk -v r="$ratio" -v b="$budget" 'BEGIN { exit !(r <= b) }'; then
    met=PASS
fi
if [ -n "$rows_file" ]; then
    printf '%s\t%s ms\tbare SDL window: %s ms\t%sx\t<= %sx\t%s\n' \
        "Start-up to first complete screen, whole process, real X window" "$editor_ms" \
        "$bare_ms" "$ratio" "$budget" "$met" >>"$rows_file"
fi
echo "goal, at most ${budget}x the bare window: $met"
[ -n "$rows_file" ] || [ "$met" = PASS ]
