#!/usr/bin/env bash
# Whole-process timing of --render: one level, and the contact sheet of the
# shipped sample levels. Each run is a fresh process, start-up and all, as a
# designer's script would call it. Beside them, in the same rounds, the
# floor: "ostrel --version", which loads the same libraries and does nothing
# else, so a busy machine shows in both. The goal for one level is under
# 20 ms (three times faster than the 60 ms a peer's rasteriser takes for a
# map of the same size here).
#
# Usage: bench/render_bench.sh [path-to-ostrel] [data-dir] [rows-file]
# The binary is started inside the data directory (data/ by default), as a
# build with the default data directory "." needs. With a rows file, the two
# figures are added to it as rows of tools/bench.sh's table, and the status
# is 0 once they are measured; alone, the status says whether the goal was
# met. RENDER_ROUNDS sets the number of rounds (50).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "${1:-$top/build/ostrel}")
data=$(realpath "${2:-$top/data}")
rows_file=${3:-}
[ -n "$rows_file" ] && rows_file=$(realpath "$rows_file")
rounds=${RENDER_ROUNDS:-50}
goal_ms=20
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
levels=$data/tavrik.lvl

cd "$data"
export HOME=$out # no per-user settings

floor=("$bin" --version)
one=("$bin" --render "$levels" -o "$out/one.png" --level 0)
sheet=("$bin" --render "$levels" -o "$out/sheet.png")
# Both must work before they are timed.
"${one[@]}" || { echo "render of one level failed"; exit 2; }
"${sheet[@]}" || { echo "render of the sheet failed"; exit 2; }

if command -v hyperfine >/dev/null; then
    hyperfine -N --warmup 3 --runs "$rounds" "${floor[*]}" "${one[*]}" "${sheet[*]}"
fi

# Wall time of one run in nanoseconds. The shell's own clock: starting a
# "date" process for each reading would add its start-up to every figure.
run_ns() {
    local start end
    start=${EPOCHREALTIME/[.,]/}
    "$@" >/dev/null
    end=${EPOCHREALTIME/[.,]/}
    echo $(((end - start) * 1000))
}

# Rounds of the three, interleaved; each figure is the median of its rounds.
: >"$out/floor" >"$out/one" >"$out/sheet"
for ((i = 0; i < rounds; i++)); do
    run_ns "${floor[@]}" >>"$out/floor"
    run_ns "${one[@]}" >>"$out/one"
    run_ns "${sheet[@]}" >>"$out/sheet"
done
median_ms() { sort -n "$1" | awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] / 1e6 }'; }
floor_ms=$(median_ms "$out/floor")
one_ms=$(median_ms "$out/one")
sheet_ms=$(median_ms "$out/sheet")
count=$(grep -c '^>.*-$' "$levels" || true)
printf '%-34s %6s ms\n' "start-up floor (--version)" "$floor_ms"
printf '%-34s %6s ms  (%s ms over the floor)\n' "render one level" "$one_ms" \
    "$(awk -v a="$one_ms" -v b="$floor_ms" 'BEGIN { printf "%.1f", a - b }')"
printf '%-34s %6s ms  (%s ms over the floor)\n' "render the sheet of $count levels" "$sheet_ms" \
    "$(awk -v a="$sheet_ms" -v b="$floor_ms" 'BEGIN { printf "%.1f", a - b }')"
echo "medians of $rounds rounds"
met=MISS
if awk -v t="$one_ms" -v g="$goal_ms" 'BEGIN { exit !(t < g) }'; then
    met=PASS
fi
if [ -n "$rows_file" ]; then
    ratio() { awk -v a="$1" -v b="$floor_ms" 'BEGIN { printf "%.2fx", a / b }'; }
    printf '%s\t%s ms\t--version: %s ms\t%s\t< %s ms\t%s\n' "--render one level, whole process" \
        "$one_ms" "$floor_ms" "$(ratio "$one_ms")" "$goal_ms" "$met" >>"$rows_file"
    printf '%s\t%s ms\t--version: %s ms\t%s\t-\t-\n' "--render sheet of $count levels, whole process" \
        "$sheet_ms" "$floor_ms" "$(ratio "$sheet_ms")" >>"$rows_file"
fi
echo "goal for one level, under $goal_ms ms: $met"
# With a rows file the verdict is in the table; alone, it is the status.
[ -n "$rows_file" ] || [ "$met" = PASS ]
