#!/usr/bin/env bash
# Runs a command on an X display of its own (Xvfb, 24-bit), then stops the
# server. Usage: with_xvfb.sh COMMAND [ARGS...]
set -euo pipefail
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1800x1700x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
DISPLAY=":$(head -n1 "$work/display")" "$@"
