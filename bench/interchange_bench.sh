#!/usr/bin/env bash
# Whole-process timing of the set handed to Tiled and to scripts and taken
# back: --export-tmx, --import-tmx, --export-json and --import-json of 100
# dense levels (every cell holding a foreground and a background element,
# an effector, a message id on every seventh cell, every text at its
# longest). Each run is a fresh process, as a designer's script calls it;
# beside them, in the same rounds, the floor "ostrel --version". Budgets:
# the maps at most 200 ms each way, JSON at most 100 ms each way.
#
# The files go to a folder in memory (/dev/shm) when there is one: the
# figure is then the editor's own work, not how long a disk that other
# programs keep busy makes a rename wait. The same export into a folder on
# the disk is measured beside it, without a budget.
#
# Usage: bench/interchange_bench.sh [path-to-ostrel] [data-dir] [rows-file]
# With a rows file, the figures are added as rows of tools/bench.sh's table
# and the status is 0 once they are measured; alone, the status says
# whether every budget was met. INTERCHANGE_ROUNDS sets the rounds (20).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "${1:-$top/build/ostrel}")
data=$(realpath "${2:-$top/data}")
rows_file=${3:-}
[ -n "$rows_file" ] && rows_file=$(realpath "$rows_file")
rounds=${INTERCHANGE_ROUNDS:-20}
out=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
disk=$(mktemp -d)
trap 'rm -rf "$out" "$disk"' EXIT
cd "$data"
export HOME=$out # no per-user settings

# The dense set, written as JSON and read in by the editor itself.
python3 - "$out/dense.json" <<'EOF'
import json, sys
fg = "XxcoOB"
bg = "*+%#&@T"
levels = []
for i in range(100):
    cells = []
    for y in range(20):
        row = []
        for x in range(20):
            k = i + x * 20 + y
            f, b = fg[k % len(fg)], bg[(k // 3) % len(bg)]
            row.append(f + f + b + b + str(k % 10) + (str(k % 10) if k % 7 == 0 else " "))
        cells.append(row)
    levels.append({
        "slot": i,
        "name": ("Dense level %d with every cell in use " % i).ljust(99, "."),
        "password": "pw%08d" % i,
        "time": 100 + i * 9,
        "background": ["img/bg/stones.bmp", "img/bg/tiles.bmp", "img/bg/plate.bmp"][i % 3],
        "messages": [("Message %d of level %d: mind the crates " % (m, i)).ljust(50, ".")
                     for m in range(10)],
        "cells": cells,
    })
json.dump({"format": "ostrel-levels", "version": 1, "levels": levels}, open(sys.argv[1], "w"))
EOF
"$bin" --import-json "$out/dense.json" -o "$out/dense.lvl"

floor=("$bin" --version)
export_tmx=("$bin" --export-tmx "$out/maps" -l "$out/dense.lvl")
import_tmx=("$bin" --import-tmx "$out/maps" -o "$out/back-tmx.lvl")
export_json=("$bin" --export-json -l "$out/dense.lvl" -o "$out/set.json")
import_json=("$bin" --import-json "$out/set.json" -o "$out/back-json.lvl")
# Each must work, and give the set back whole, before it is timed.
"${export_tmx[@]}" && "${import_tmx[@]}" && cmp -s "$out/back-tmx.lvl" "$out/dense.lvl" ||
    { echo "the maps did not give the set back"; exit 2; }
"${export_json[@]}" && "${import_json[@]}" && cmp -s "$out/back-json.lvl" "$out/dense.lvl" ||
    { echo "the JSON form did not give the set back"; exit 2; }

run_ns() {
    local start end
    start=${EPOCHREALTIME/[.,]/}
    "$@" >/dev/null
    end=${EPOCHREALTIME/[.,]/}
    echo $(((end - start) * 1000))
}

export_disk=("$bin" --export-tmx "$disk/maps" -l "$out/dense.lvl")
names=(floor export_tmx import_tmx export_json import_json export_disk)
for n in "${names[@]}"; do : >"$out/$n.ns"; done
for ((i = 0; i < rounds; i++)); do
    run_ns "${floor[@]}" >>"$out/floor.ns"
    run_ns "${export_tmx[@]}" >>"$out/export_tmx.ns"
    run_ns "${import_tmx[@]}" >>"$out/import_tmx.ns"
    run_ns "${export_json[@]}" >>"$out/export_json.ns"
    run_ns "${import_json[@]}" >>"$out/import_json.ns"
    run_ns "${export_disk[@]}" >>"$out/export_disk.ns"
done
median_ms() { sort -n "$1" | awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] / 1e6 }'; }
floor_ms=$(median_ms "$out/floor.ns")
all=PASS
row() { # name file budget-ms
    local ms met
    ms=$(median_ms "$out/$2.ns")
    met=$(awk -v t="$ms" -v b="$3" 'BEGIN { print (t <= b) ? "PASS" : "MISS" }')
    [ "$met" = PASS ] || all=MISS
    printf '%-44s %7s ms  (budget %s ms) %s\n' "$1" "$ms" "$3" "$met"
    if [ -n "$rows_file" ]; then
        printf '%s\t%s ms\t--version: %s ms\t%s\t<= %s ms\t%s\n' "$1" "$ms" "$floor_ms" \
            "$(awk -v a="$ms" -v b="$floor_ms" 'BEGIN { printf "%.2fx", a / b }')" "$3" "$met" \
            >>"$rows_file"
    fi
}
printf '%-44s %7s ms\n' "start-up floor (--version)" "$floor_ms"
row "--export-tmx of 100 dense levels, whole process" export_tmx 200
row "--import-tmx of 100 dense levels, whole process" import_tmx 200
row "--export-json of 100 dense levels, whole process" export_json 100
row "--import-json of 100 dense levels, whole process" import_json 100
disk_ms=$(median_ms "$out/export_disk.ns")
printf '%-44s %7s ms  (no budget)\n' "--export-tmx into a folder on the disk" "$disk_ms"
if [ -n "$rows_file" ]; then
    printf '%s\t%s ms\t--version: %s ms\t%s\t-\t-\n' "--export-tmx of 100 dense levels into a folder on the disk" \
        "$disk_ms" "$floor_ms" "$(awk -v a="$disk_ms" -v b="$floor_ms" 'BEGIN { printf "%.2fx", a / b }')" >>"$rows_file"
fi
echo "files in $(df --output=fstype "$out" | tail -1) ($out); medians of $rounds rounds; maps $(du -sk "$out/maps" | cut -f1) KB, JSON $(($(stat -c %s "$out/set.json") / 1024)) KB"
[ -n "$rows_file" ] || [ "$all" = PASS ]
