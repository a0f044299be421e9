#!/usr/bin/env bash
# Whole-process timing of --render: one level, and the contact sheet of the
# shipped sample levels. Each run is a fresh process, start-up and all, as a
# designer's script would call it. Beside them, in the same rounds, the
# floor: "ostrel --version", which loads the same libraries and does nothing
# else, so a busy machine shows in both; and the peer, a simple reference
# tile-map rasteriser (bench/peer_raster.c, libpng's defaults) drawing a
# 20 x 20 map of two layers of our own tiles into a PNG of the same size.
# The goal for one level is under 20 ms, and at most a third of the peer's
# time; when "--version" alone, the dynamic loader's share of every run,
# already takes more than that third, at most 1.5 times "--version". The
# loader's own figures (LD_DEBUG=statistics) are printed below the table.
#
# Usage: bench/render_bench.sh [path-to-ostrel] [data-dir] [rows-file]
# The binary is started inside the data directory (data/ by default), as a
# build with the default data directory "." needs. With a rows file, the two
# figures are added to it as rows of tools/bench.sh's table, and the status
# is 0 once they are measured; alone, the status says whether the goal was
# met. RENDER_ROUNDS sets the number of rounds (50). PEER names the peer's
# binary (bench/peer_raster beside the editor by default; without it the
# peer's row is left out).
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

peer_bin=${PEER:-$(dirname "$bin")/bench/peer_raster}
cd "$data"
export HOME=$out # no per-user settings

# The peer's input: a tile sheet of twelve of our images, magenta made
# see-through, and a map of a ground layer and an upper layer of walls and
# things, about as full as a sample level.
peer=()
if [ -x "$peer_bin" ] && command -v convert >/dev/null; then
    convert img/{ice,retard,hot,flamable,wall,tinywall,crate,barel,explosive,start,exit,bem1}.bmp \
        -transparent magenta +append "PNG32:$out/tiles.png"
    awk 'BEGIN {
        for (l = 0; l < 2; l++) {
            for (y = 0; y < 20; y++) {
                row = ""
                for (x = 0; x < 20; x++) {
                    if (l == 0) { v = 1 + (x * 7 + y * 3) % 4 }
                    else if (x == 0 || y == 0 || x == 19 || y == 19) { v = 5 }
                    else { v = (x * 5 + y * 11) % 7 == 0 ? 6 + (x + y) % 7 : 0 }
                    row = row (x ? "," : "") v
                }
                print row
            }
            if (l == 0) { print "" }
        }
    }' >"$out/map.txt"
    peer=("$peer_bin" "$out/map.txt" "$out/tiles.png" "$out/peer.png")
    "${peer[@]}" || { echo "the peer rasteriser failed"; exit 2; }
fi

# The same map for Tiled's own rasteriser (package tiled), as a TMX file:
# 20 x 20 tiles of 20 pixels, the same two layers over the same tile sheet.
tmx=()
if [ ${#peer[@]} -gt 0 ] && command -v tmxrasterizer >/dev/null; then
    {
        echo '<?xml version="1.0" encoding="UTF-8"?>'
        echo '<map version="1.10" orientation="orthogonal" renderorder="right-down" width="20"' \
            'height="20" tilewidth="20" tileheight="20" infinite="0">'
        echo ' <tileset firstgid="1" name="tiles" tilewidth="20" tileheight="20" tilecount="12"' \
            'columns="12"><image source="tiles.png" width="240" height="20"/></tileset>'
        awk 'BEGIN { l = 0; n = 0 }
            /^$/ { next }
            { rows[l, n++] = $0; if (n == 20) { l++; n = 0 } }
            END {
                for (k = 0; k < 2; k++) {
                    printf " <layer id=\"%d\" name=\"l%d\" width=\"20\" height=\"20\">", k + 1, k
                    printf "<data encoding=\"csv\">\n"
                    for (y = 0; y < 20; y++) { printf "%s%s\n", rows[k, y], (y < 19 ? "," : "") }
                    print "</data></layer>"
                }
            }' "$out/map.txt"
        echo '</map>'
    } >"$out/map.tmx"
    tmx=(env QT_QPA_PLATFORM=offscreen tmxrasterizer "$out/map.tmx" "$out/tmx.png")
    "${tmx[@]}" >/dev/null 2>&1 || { echo "tmxrasterizer failed; its row is left out"; tmx=(); }
fi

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

# Rounds of all, interleaved; each figure is the median of its rounds.
: >"$out/floor" >"$out/one" >"$out/sheet" >"$out/peer" >"$out/tmx"
for ((i = 0; i < rounds; i++)); do
    run_ns "${floor[@]}" >>"$out/floor"
    run_ns "${one[@]}" >>"$out/one"
    run_ns "${sheet[@]}" >>"$out/sheet"
    if [ ${#peer[@]} -gt 0 ]; then
        run_ns "${peer[@]}" >>"$out/peer"
    fi
    if [ ${#tmx[@]} -gt 0 ]; then
        run_ns "${tmx[@]}" >>"$out/tmx"
    fi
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
if [ ${#peer[@]} -gt 0 ]; then
    peer_ms=$(median_ms "$out/peer")
    printf '%-34s %6s ms\n' "peer rasteriser, 20 x 20, two layers" "$peer_ms"
fi
echo "medians of $rounds rounds"

# The dynamic loader's own account of --version, in processor cycles and,
# at the clock the kernel measured for its time stamp counter, milliseconds.
stats=$(LD_DEBUG=statistics "$bin" --version 2>&1 >/dev/null || true)
ld_cycles=$(echo "$stats" | sed -n 's/.*total startup time in dynamic loader: \([0-9]*\) cycles.*/\1/p' | head -n 1)
tsc_mhz=$(awk -F: '/^cpu MHz/ { print $2 + 0; exit }' /proc/cpuinfo)
libraries=$(LD_TRACE_LOADED_OBJECTS=1 "$bin" | grep -c '=>' || true)
if [ -n "$ld_cycles" ] && [ -n "$tsc_mhz" ]; then
    ld_ms=$(awk -v c="$ld_cycles" -v m="$tsc_mhz" 'BEGIN { printf "%.2f", c / (m * 1000) }')
    printf 'dynamic loader (LD_DEBUG=statistics): %s cycles, about %s ms of the %s ms of --version; %s libraries\n' \
        "$ld_cycles" "$ld_ms" "$floor_ms" "$libraries"
fi

met=MISS
if awk -v t="$one_ms" -v g="$goal_ms" 'BEGIN { exit !(t < g) }'; then
    met=PASS
fi
# Against the peer: a third of its time, or, when --version alone is above
# that line, 1.5 times --version.
if [ ${#peer[@]} -gt 0 ]; then
    peer_rule=$(awk -v v="$floor_ms" -v p="$peer_ms" 'BEGIN { print (v > p / 3) ? "version" : "peer" }')
    if [ "$peer_rule" = peer ]; then
        peer_budget="<= 0.33x the peer"
        peer_met=$(awk -v t="$one_ms" -v p="$peer_ms" 'BEGIN { print (t <= p / 3) ? "PASS" : "MISS" }')
    else
        peer_budget="<= 0.33x the peer; --version alone is above it: <= 1.5x --version"
        peer_met=$(awk -v t="$one_ms" -v v="$floor_ms" 'BEGIN { print (t <= 1.5 * v) ? "PASS" : "MISS" }')
    fi
    echo "against the peer ($peer_budget): $peer_met"
fi
if [ -n "$rows_file" ]; then
    ratio() { awk -v a="$1" -v b="$floor_ms" 'BEGIN { printf "%.2fx", a / b }'; }
    printf '%s\t%s ms\t--version: %s ms\t%s\t< %s ms\t%s\n' "--render one level, whole process" \
        "$one_ms" "$floor_ms" "$(ratio "$one_ms")" "$goal_ms" "$met" >>"$rows_file"
    printf '%s\t%s ms\t--version: %s ms\t%s\t-\t-\n' "--render sheet of $count levels, whole process" \
        "$sheet_ms" "$floor_ms" "$(ratio "$sheet_ms")" >>"$rows_file"
    if [ ${#peer[@]} -gt 0 ]; then
        printf '%s\t%s ms\tpeer rasteriser: %s ms\t%s\t%s\t%s\n' \
            "--render one level against a peer rasteriser (20 x 20, two layers)" "$one_ms" "$peer_ms" \
            "$(awk -v a="$one_ms" -v b="$peer_ms" 'BEGIN { printf "%.2fx", a / b }')" "$peer_budget" \
            "$peer_met" >>"$rows_file"
    fi
    if [ ${#tmx[@]} -gt 0 ]; then
        tmx_ms=$(median_ms "$out/tmx")
        tmx_met=$(awk -v t="$one_ms" -v p="$tmx_ms" -v v="$floor_ms" \
            'BEGIN { print (t <= 0.33 * p || (v > 0.33 * p && t <= 1.3 * v)) ? "PASS" : "MISS" }')
        printf '%s\t%s ms\ttmxrasterizer: %s ms\t%s\t%s\t%s\n' \
            "--render one level against tmxrasterizer (the same 20 x 20 map)" "$one_ms" "$tmx_ms" \
            "$(awk -v a="$one_ms" -v b="$tmx_ms" 'BEGIN { printf "%.2fx", a / b }')" \
            "<= 0.33x, or <= 1.3x --version above that" "$tmx_met" >>"$rows_file"
    fi
    if [ -n "${ld_ms:-}" ]; then
        printf '%s\t%s ms (%s cycles)\t--version: %s ms\t%s\t-\t-\n' \
            "Dynamic loader in --version, $libraries libraries (LD_DEBUG=statistics)" "$ld_ms" \
            "$ld_cycles" "$floor_ms" \
            "$(awk -v a="$ld_ms" -v b="$floor_ms" 'BEGIN { printf "%.0f%%", 100 * a / b }')" >>"$rows_file"
    fi
fi
echo "goal for one level, under $goal_ms ms: $met"
# With a rows file the verdict is in the table; alone, it is the status.
[ -n "$rows_file" ] || [ "$met" = PASS ]
