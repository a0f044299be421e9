#!/usr/bin/env bash
# The guide and the headers keep up with the code: every source file of the
# layers is named in HACKING.md's table of the layers, and every header's
# opening summary names each file its sections come from.
# Usage: bash guide.sh <path-to-ostrel> <repo-top>
set -euo pipefail
top=$2
status=0
# The sources named in the layers' lists of CMakeLists.txt.
sources=$(sed -n '/^set(\(LEVEL\|PLATFORM\|RENDER\|UI\|PROGRAM\)_SOURCES/,/)/p' "$top/CMakeLists.txt" |
    grep -oE '(level|platform|render|ui|app)/[a-z_]+\.cpp')
table=$(sed -n '/^| Layer |/,/^$/p' "$top/HACKING.md")
for f in $sources; do
    if ! grep -qF "\`$(basename "$f")\`" <<<"$table"; then
        echo "FAIL: $f is not in the table of the layers in HACKING.md"
        status=1
    fi
done
for h in "$top"/level/*.h "$top"/platform/*.h "$top"/render/*.h "$top"/ui/*.h "$top"/app/*.h; do
    summary=$(sed -n '1,/^#pragma once/p' "$h")
    for part in $(grep -oE '^/\*==== [a-z_]+\.cpp' "$h" | sed 's|^/\*==== ||' | sort -u); do
        if ! grep -qF "$part" <<<"$summary"; then
            echo "FAIL: the summary atop ${h#"$top"/} does not name its section of $part"
            status=1
        fi
    done
done
[ $status -eq 0 ] && echo "guide: every layer file in HACKING.md, every header's sections in its summary"
exit $status
