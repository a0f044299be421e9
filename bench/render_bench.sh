#!/usr/bin/env bash
# Whole-process timing of --render: one level, and the contact sheet of the
# shipped sample levels. Each run is a fresh process, start-up and all, as a
# designer's script would call it. The goal for one level is under 20 ms.
#
# Usage: bench/render_bench.sh [path-to-ostrel] [runs]
# The binary is started inside data/, the data directory of a build with
# the default data directory ".".
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "${1:-$top/build/ostrel}")
runs=${2:-50}
goal_ms=20
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
levels=$top/data/tavrik.lvl

cd "$top/data"
export HOME=$out # no per-user settings

one=("$bin" --render "$levels" -o "$out/one.png" --level 0)
sheet=("$bin" --render "$levels" -o "$out/sheet.png")
# Both must work before they are timed.
"${one[@]}" || { echo "render of one level failed"; exit 2; }
"${sheet[@]}" || { echo "render of the sheet failed"; exit 2; }

# Mean wall time of a command over the runs, in milliseconds with a decimal.
mean_ms() {
    local start end
    start=$(date +%s%N)
    for ((i = 0; i < runs; i++)); do
        "$@" >/dev/null
    done
    end=$(date +%s%N)
    echo $(( (end - start) / runs / 100000 )) | sed 's/\(.\)$/.\1/; s/^\./0./'
}

if command -v hyperfine >/dev/null; then
    hyperfine -N --warmup 3 --runs "$runs" "${one[*]}" "${sheet[*]}"
fi
one_ms=$(mean_ms "${one[@]}")
sheet_ms=$(mean_ms "${sheet[@]}")
count=$(grep -c '^>.*-$' "$levels" || true)
echo "render one level:          $one_ms ms (mean of $runs runs)"
echo "render sheet of $count levels: $sheet_ms ms (mean of $runs runs)"
if awk -v t="$one_ms" -v g="$goal_ms" 'BEGIN { exit !(t < g) }'; then
    echo "goal for one level, under $goal_ms ms: met"
else
    echo "goal for one level, under $goal_ms ms: missed"
    exit 1
fi
