#!/usr/bin/env bash
# Sets up, builds and starts the editor on the shipped data.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/tools/setup.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"${OSTREL_JOBS:-$(nproc)}" --target ostrel
cd "$top/data"
exec "$top/build/ostrel" "$@"
