#!/usr/bin/env bash
# Every text the status line or the overview's bar shows is a named constant
# of the one table in ui/statustexts.cpp, where a test checks that it fits:
# a literal handed straight to the status line would escape that test.
set -u
src=$2
found=$(grep -nE '(DrawMsg|DrawBarText)\("[^"]|EditStartMessage = "[^"]' \
    "$src"/ui/*.cpp "$src"/app/*.cpp)
if [ -n "$found" ]; then
    echo "texts shown without their row in SHOWN_TEXTS (ui/statustexts.cpp):"
    echo "$found"
    exit 1
fi
