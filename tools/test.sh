#!/usr/bin/env bash
# Sets up, checks the house style, builds and runs the whole test suite:
# once as built for users, once under AddressSanitizer and
# UndefinedBehaviorSanitizer; then a short run of each fuzz target.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${OSTREL_JOBS:-$(nproc)}
bash "$top/tools/setup.sh"

run_suite() {
    local dir=$1; shift
    cmake -S "$top" -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j"$jobs"
    (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 900)
}

echo "== house style =="
bash "$top/tools/format.sh" --check
echo "== tests =="
run_suite "$top/build"
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer =="
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$top/tests/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite "$top/build-asan" -DOSTREL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
echo "== short fuzz runs =="
bash "$top/tools/fuzz.sh" 5
echo "All tests passed."
