#!/usr/bin/env bash
# Sets up, checks the house style, builds and runs the whole test suite:
# once as built for users, once under AddressSanitizer and
# UndefinedBehaviorSanitizer; the parts that run on threads of their own
# (the drawing of a whole board in strips, the journal's writer) under
# ThreadSanitizer; then a short run of each fuzz target.
#
# The longest test, the README's commands, works in a copy of the tree with
# builds of its own: it starts at once, beside the build of the suite. The
# sanitizer build, its suite and the fuzz runs go on beside the suite as
# built for users. The end-to-end session comes last, on its own: it
# drives a real window against the clock (a click's pixels, the journal's
# second), and on a machine of two cores the builds beside it would slow
# the editor several times over. Each part's output is shown whole when it
# ends.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${OSTREL_JOBS:-$(nproc)}
# The tests that build a tree of their own (the README's commands) build
# with as many jobs.
export OSTREL_JOBS=$jobs
bash "$top/tools/setup.sh"

build() {
    local dir=$1; shift
    cmake -S "$top" -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j"$jobs"
}

suite() {
    local dir=$1; shift
    (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 900 "$@")
}

sanitized() {
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export LSAN_OPTIONS=suppressions=$top/tests/lsan.supp
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer =="
    build "$top/build-asan" -DOSTREL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
    suite "$top/build-asan"
    echo "== the threaded parts under ThreadSanitizer =="
    # Some journal tests fork a second editor from a test with threads running.
    export TSAN_OPTIONS=halt_on_error=1:abort_on_error=1:die_after_fork=0
    cmake -S "$top" -B "$top/build-tsan" -DOSTREL_THREAD_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$top/build-tsan" -j"$jobs" --target ostrel screen_tests level_tests
    suite "$top/build-tsan" -R '^(Scales/)?(Redraw|Blend|Activate|Export|Journal[A-Za-z]*)\.'
    echo "== short fuzz runs =="
    bash "$top/tools/fuzz.sh" 5
    echo "(sanitizers and fuzzing: $SECONDS s)"
}

echo "== house style =="
bash "$top/tools/format.sh" --check
echo "== tests =="
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
SECONDS=0
# Configured, the build folder names the tests that the README's test looks for.
cmake -S "$top" -B "$top/build" >/dev/null
suite "$top/build" -R '^readme$' >"$logs/readme.txt" 2>&1 &
readme=$!
build "$top/build"
suite "$top/build" -E '^(readme|e2e)$' >"$logs/tests.txt" 2>&1 &
tests=$!
sanitized >"$logs/sanitized.txt" 2>&1 &
sanitizers=$!
status=0
wait $tests || status=1
cat "$logs/tests.txt"
echo "(tests: $SECONDS s)"
wait $readme || status=1
cat "$logs/readme.txt"
echo "(the README's commands: $SECONDS s)"
wait $sanitizers || status=1
cat "$logs/sanitized.txt"
echo "== the end-to-end session, on a quiet machine =="
suite "$top/build" -R '^e2e$' || status=1
echo "(end-to-end: $SECONDS s)"
if [ $status -ne 0 ]; then
    echo "Some tests FAILED (above)."
    exit 1
fi
echo "All tests passed."
