#!/usr/bin/env bash
# Runs the end-to-end session with every editor it starts under valgrind
# memcheck, then sums up each editor's log: invalid reads and writes, uses
# of uninitialised values, and memory lost at exit. Logs stay in
# build/memcheck/. Exit status 1 when any editor had an error.
#
#   tools/memcheck.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build
logs=$build/memcheck
bash "$top/tools/setup.sh"
cmake -S "$top" -B "$build" >/dev/null
cmake --build "$build" -j"${OSTREL_JOBS:-$(nproc)}"
rm -rf "$logs"
mkdir -p "$logs"

export OSTREL_E2E_WRAPPER="valgrind --tool=memcheck --leak-check=full \
--show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect \
--track-origins=yes --num-callers=30 --suppressions=$top/tests/valgrind.supp \
--log-file=$logs/ostrel.%p.log"
status=0
(cd "$build" && ctest -R '^e2e$' --output-on-failure) || status=1

# An editor the harness ended with SIGKILL (at the end of a case that does
# not quit it) writes no summary; what it did wrong while it ran is in its
# log all the same, since memcheck reports each error when it happens.
pattern='^==[0-9]+== (Invalid|Conditional jump|Use of uninitialised|Syscall param|Mismatched|Source and destination overlap)'
errors=0
for log in "$logs"/ostrel.*.log; do
    [ -f "$log" ] || continue
    cmd=$(sed -n 's/^==[0-9]*== Command: //p' "$log")
    found=$(grep -c -E "$pattern" "$log" || true)
    summary=$(sed -n 's/^==[0-9]*== ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$log")
    if [ -z "$summary" ]; then
        printf '%-40s %s errors while running; ended by the harness, no leak summary\n' \
            "${cmd#"$build"/}" "$found"
    else
        lost=$(sed -n 's/^==[0-9]*==    definitely lost: //p' "$log")
        reachable=$(sed -n 's/^==[0-9]*==    still reachable: //p' "$log")
        printf '%-40s %s errors; lost %s; reachable %s\n' "${cmd#"$build"/}" "$summary" \
            "${lost:-0 bytes}" "${reachable:-0 bytes}"
        found=$((found + summary))
    fi
    if [ "$found" != 0 ]; then
        errors=1
    fi
done
grep -h -E "$pattern" "$logs"/ostrel.*.log | sed 's/^==[0-9]*== //' | sort | uniq -c || true
if [ $errors -ne 0 ] || [ $status -ne 0 ]; then
    echo "memcheck: errors found (logs in $logs)"
    exit 1
fi
echo "memcheck: no errors"
