#!/usr/bin/env bash
# Builds the fuzz targets in build-fuzz/ (clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs each for a bounded time on its
# seeds, made afresh from the test fixtures and the shipped data into
# build-fuzz/seeds/ by fuzz/make-corpus.sh. New inputs go to
# build-fuzz/corpus/<target>, crashes to
# build-fuzz/artifacts/ (OSTREL_FUZZ_DIR names another tree). Stops with
# status 1 at the first target that fails.
#
#   tools/fuzz.sh [seconds per target, default 60] [target ...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
out=${OSTREL_FUZZ_DIR:-$top/build-fuzz}

cmake -S "$top" -B "$out" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
    -DOSTREL_FUZZ=ON -DOSTREL_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$out" -j"${OSTREL_JOBS:-$(nproc)}" --target fuzz_all >/dev/null
if [ ${#targets[@]} -eq 0 ]; then
    mapfile -t targets <"$out/fuzz/targets.txt"
fi

# The journal reader's seeds are the journals the journal tests write: the
# level tests of the normal build (made when missing) run them and keep each.
journals=$out/journals
rm -rf "$journals"
tests=${OSTREL_LEVEL_TESTS:-$top/build/tests/level_tests}
if [ ! -x "$tests" ] && [ -z "${OSTREL_LEVEL_TESTS:-}" ]; then
    cmake -S "$top" -B "$top/build" >/dev/null
    cmake --build "$top/build" -j"${OSTREL_JOBS:-$(nproc)}" --target level_tests >/dev/null
fi
OSTREL_KEEP_JOURNALS=$journals "$tests" --gtest_filter='Journal*' >/dev/null
bash "$top/fuzz/make-corpus.sh" "$out/seeds" "$journals"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$out/artifacts"
for t in "${targets[@]}"; do
    corpus=$out/corpus/$t
    log=$out/fuzz-$t.log
    mkdir -p "$corpus"
    dict=()
    case $t in
        load_levels | round_trip) dict=(-dict="$top/fuzz/level.dict") ;;
        load_config) dict=(-dict="$top/fuzz/config.dict") ;;
    esac
    if ! "$out/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$out/artifacts/$t-" "${dict[@]}" \
        "$corpus" "$out/seeds/$t" >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "fuzz $t: FAILED (log $log, input in $out/artifacts/)"
        exit 1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    echo "fuzz $t: $runs runs in ${seconds}s ($rate/s), $(ls "$corpus" | wc -l) inputs, no failure"
done
