#!/usr/bin/env bash
# No two files of the product call each other: from the symbols of the
# built layer libraries, a file that uses what another defines depends on
# it, and no pair may depend both ways (tools/symgraph.py prints them with
# the symbols on each side). No global is used by its own file alone. And only the push of the picture calls the
# library's SDL_UpdateRect: any other file that did would push the picture
# unscaled, past the enlarged window. And the program layer includes only
# the interface's public header.
# Usage: bash symbols.sh <path-to-ostrel> <repo-top>
set -euo pipefail
build=$(dirname "$1")
top=$2
libs=("$build"/libostrel_level.a "$build"/libostrel_platform.a "$build"/libostrel_render.a
      "$build"/libostrel_ui.a "$build"/libostrel_program.a)
if ! python3 "$top/tools/symgraph.py" --check --sources "$top" "${libs[@]}"; then
    echo "FAIL (above): where two files call each other, move what both need into a"
    echo "file of its own, or let the lower one reach the other through a hook; a global"
    echo "that one file alone uses is static in it"
    exit 1
fi
pushers=$(nm -A "${libs[@]}" | awk '$NF == "SDL_UpdateRect" && $(NF-1) == "U" {print $1}' | sort -u)
if [ "$pushers" != "$build/libostrel_platform.a:present.cpp.o:" ]; then
    echo "FAIL: SDL_UpdateRect is called from other files than platform/present.cpp:"
    echo "$pushers"
    exit 1
fi
# The program layer starts the interface through its public header alone.
inside=$(grep -l '#include "ui/ui.h"' "$top"/app/*.cpp "$top"/app/*.h || true)
if [ -n "$inside" ]; then
    echo "FAIL: the program layer includes the interface's insides (ui/ui.h), not ui/public.h:"
    echo "$inside"
    exit 1
fi
echo "symbols: no two files call each other; only present.cpp pushes to the window"
