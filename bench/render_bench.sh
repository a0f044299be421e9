#!/usr/bin/env bash
# Whole-process timing of --render: one level, and the contact sheet of the
# shipped sample levels. Each run is a fresh process, start-up and all, as a
# designer's script would call it. Beside them, in the same rounds, the
# floor: "ostrel --version", which loads the same libraries and does nothing
# else, so a busy machine shows in both. The goal for one level is under
# 20 ms (three times faster than the 60 ms a peer's rasteriser takes for a
# map of the same size here).
#
# Usage: bench/render_bench.sh [path-to-ostrel] [rounds]
# The binary is started inside data/, the data directory of a build with
# the default data directory ".".
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "${1:-$top/build/ostrel}")
rounds=${2:-50}
goal_ms=20
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
levels=$top/data/tavrik.lvl

cd "$top/data"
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

# Wall time of one run in nanoseconds.
run_ns() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $((end - start))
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
if awk -v t="$one_ms" -v g="$goal_ms" 'BEGIN { exit !(t < g) }'; then
    echo "goal for one level, under $goal_ms ms: met"
else
    echo "goal for one level, under $goal_ms ms: missed"
    exit 1
fi
