#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench/), runs every figure and
# prints one table: each figure, its floor measured beside it in the same
# run, the ratio, the budget and PASS or MISS. The full benchmark output
# goes to build-bench/bench-log.txt.
#
# IDLE_SECONDS shortens the idle processor measurements (20 s each).
# BENCH_MIN_TIME (seconds) sets the least time of each Google Benchmark
# figure, for a quick look: the figures then vary more from run to run.
# Exits 1 when any budget is missed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
bash "$top/tools/setup.sh"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DOSTREL_BENCH=ON -DOSTREL_TESTS=OFF >/dev/null
cmake --build "$build" -j"${OSTREL_JOBS:-$(nproc)}" --target ostrel ostrel_bench bare_window first_look \
    peer_raster >/dev/null

rows="$build/bench-rows.tsv"
log="$build/bench-log.txt"
: >"$rows"
: >"$log"
bench="$build/bench/ostrel_bench"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

step() {
    echo "== $1" >&2
    echo "== $1" >>"$log"
}

# Each group runs in a process of its own: the start-up runs the library up
# and down, and the peak resident size must not carry other figures' peaks.
step "board view, overview, reader and writer"
"$bench" --benchmark_filter='^BM_(DrawGame|Board|Overview|LoadLevels|Save|WriteLevels|StrokeJump)' \
    --benchmark_min_time=${BENCH_MIN_TIME:-1} --ostrel_rows="$rows" >>"$log" 2>&1
step "board view and input latency in a real X window"
(unset SDL_VIDEODRIVER; OSTREL_BENCH_WINDOW=1 bash "$top/bench/with_xvfb.sh" "$bench" \
    --benchmark_filter='^BM_(DrawGame|Board|Overview|StrokeJump|WindowLatency)' --benchmark_min_time=${BENCH_MIN_TIME:-1} \
    --ostrel_rows="$rows") >>"$log" 2>&1 ||
    printf 'Real X window figures\tcould not be measured (see bench-log.txt)\t-\t-\t-\tMISS\n' >>"$rows"
step "start-up"
"$bench" --benchmark_filter='^BM_Startup' --benchmark_min_time=${BENCH_MIN_TIME:-2} --ostrel_rows="$rows" >>"$log" 2>&1
step "start-up at scale 3 in a real X window"
(unset SDL_VIDEODRIVER; OSTREL_BENCH_WINDOW=1 bash "$top/bench/with_xvfb.sh" "$bench" \
    --benchmark_filter='^BM_WindowStartup' --benchmark_min_time=${BENCH_MIN_TIME:-2} --ostrel_rows="$rows") >>"$log" 2>&1 ||
    printf 'Start-up at scale 3, real X window\tcould not be measured (see bench-log.txt)\t-\t-\t-\tMISS\n' >>"$rows"
step "start-up to the first complete screen, whole process, real X window"
(unset SDL_VIDEODRIVER; bash "$top/bench/with_xvfb.sh" bash "$top/bench/firstscreen_bench.sh" "$build" \
    "$rows") >>"$log" 2>&1 ||
    printf 'Start-up, whole process\tcould not be measured (see bench-log.txt)\t-\t-\t<= 1.2x\tMISS\n' >>"$rows"
step "input latency"
"$bench" --benchmark_filter='^BM_Latency' --ostrel_rows="$rows" >>"$log" 2>&1
step "recovery journal"
"$bench" --benchmark_filter='^BM_Journal' --ostrel_rows="$rows" >>"$log" 2>&1
step "memory"
"$bench" --benchmark_filter='^BM_Memory' --ostrel_rows="$rows" >>"$log" 2>&1
step "idle processor use in a real window (10 states x 4 scales x ${IDLE_SECONDS:-20} s)"
IDLE_SCALES=${IDLE_SCALES:-"1 2 3 4"} bash "$top/bench/idle_cpu.sh" "$build/ostrel" "$top/data" "$rows" >>"$log" 2>&1 ||
    printf 'Idle CPU\tcould not be measured (see bench-log.txt)\t-\t-\t< 0.5%% of a core\tMISS\n' >>"$rows"
if [ -f "$top/bench/render_bench.sh" ]; then
    step "whole-process --render"
    RENDER_ROUNDS=${RENDER_ROUNDS:-30} bash "$top/bench/render_bench.sh" "$build/ostrel" "$top/data" \
        "$rows" >>"$log" 2>&1 ||
        printf -- '--render\tcould not be measured (see bench-log.txt)\t-\t-\t< 20 ms\tMISS\n' >>"$rows"
fi

step "whole-process maps for Tiled and the JSON form, 100 dense levels"
INTERCHANGE_ROUNDS=${INTERCHANGE_ROUNDS:-20} bash "$top/bench/interchange_bench.sh" "$build/ostrel" \
    "$top/data" "$rows" >>"$log" 2>&1 ||
    printf -- '--export-tmx, --import-tmx, --export-json, --import-json\tcould not be measured (see bench-log.txt)\t-\t-\t<= 200 ms, <= 100 ms\tMISS\n' >>"$rows"

echo "| Figure | Measured | Floor | Ratio | Budget | Verdict |"
echo "|---|---|---|---|---|---|"
awk -F'\t' '{ printf "| %s | %s | %s | %s | %s | %s |\n", $1, $2, $3, $4, $5, $6 }' "$rows"
echo
echo "$(nproc) cores, $(uname -r), $(date -u '+%Y-%m-%d %H:%M UTC')"
! grep -q $'\tMISS$' "$rows"
