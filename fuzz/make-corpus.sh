#!/usr/bin/env bash
# Makes the seed corpora from the test fixtures and the shipped data, small
# files only, into the folder given (one folder a target). tools/fuzz.sh
# runs it before every fuzz run, so the seeds always follow the fixtures.
# The journal target's seeds are the journals the tests wrote, in the
# folder JOURNALS when it is given.
#
#   fuzz/make-corpus.sh OUT [JOURNALS]
set -euo pipefail
export LC_ALL=C
top=$(cd "$(dirname "$0")/.." && pwd)
corpus=${1:?usage: make-corpus.sh OUT [JOURNALS]}
journals=${2:-}
limit=65536

small() {
    [ -f "$1" ] && [ "$(stat -c %s "$1")" -le $limit ]
}

rm -rf "$corpus"
mkdir -p "$corpus"/{load_levels,round_trip,load_config,bg_list,journal,import_json,import_tmx}

# A seed's name: its path below the repository, with slashes as dashes.
seed_name() {
    local rel=${1#"$top"/}
    echo "${rel//\//-}"
}

while IFS= read -r f; do
    small "$f" || continue
    cp "$f" "$corpus/load_levels/$(seed_name "$f")"
    cp "$f" "$corpus/round_trip/$(seed_name "$f")"
done < <(find "$top/tests/fixtures" "$top/data" -name '*.lvl' -type f | sort)

# The imports: the maps and documents an export writes.
for f in "$top"/tests/fixtures/interchange/*.json; do
    cp "$f" "$corpus/import_json/$(seed_name "$f")"
done
for f in "$top"/tests/fixtures/interchange/*.tmx; do
    cp "$f" "$corpus/import_tmx/$(seed_name "$f")"
done

while IFS= read -r f; do
    small "$f" || continue
    cp "$f" "$corpus/load_config/$(seed_name "$f")"
done < <(find "$top/tests/fixtures" "$top/data" -name '*.cfg' -type f | sort)

# The background list target takes a length byte and the current name
# first: each list goes in once with no current name and once with its
# first line as the current name.
while IFS= read -r f; do
    small "$f" || continue
    name=$(seed_name "$f")
    { printf '\0'; cat "$f"; } > "$corpus/bg_list/$name"
    first=$(head -n 1 "$f" | tr -d '\r\0' | head -c 200)
    if [ -n "$first" ]; then
        { printf "\\$(printf '%03o' "${#first}")"; printf '%s' "$first"; cat "$f"; } \
            > "$corpus/bg_list/current-$name"
    fi
done < <(find "$top/tests/fixtures" "$top/data" \( -name 'bgimages*.txt' -o -path '*crafted/*.txt' \) -type f | sort)

# The journal target reads its first byte as a mode: 1 seals every frame
# with its body's checksum, 0 reads the bytes as they stand. Each journal
# goes in both ways.
if [ -n "$journals" ] && [ -d "$journals" ]; then
    while IFS= read -r f; do
        small "$f" || continue
        name=$(basename "$f")
        { printf '\001'; cat "$f"; } > "$corpus/journal/sealed-$name"
        { printf '\000'; cat "$f"; } > "$corpus/journal/as-is-$name"
    done < <(find "$journals" -type f | sort)
fi
