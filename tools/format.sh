#!/usr/bin/env bash
# Formats every C and C++ file of the repository with the house style in
# .clang-format. With --check it changes nothing: it names the files that
# differ from the style and fails, as the test command runs it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c'; git ls-files --others --exclude-standard '*.cpp' '*.h' '*.c')
if [ "${1:-}" != "--check" ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
drifted=()
for f in "${files[@]}"; do
    [ -f "$f" ] || continue
    if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
        drifted+=("$f")
    fi
done
if [ ${#drifted[@]} -gt 0 ]; then
    echo "Not in the house style (.clang-format): ${drifted[*]}"
    echo "Run ./tools/format.sh to format them."
    exit 1
fi
