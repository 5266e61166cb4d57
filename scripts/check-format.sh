#!/usr/bin/env bash
# Checks that every C++ source follows .clang-format; prints each file that would change and how
# many lines. With --fix it formats those files in place instead.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
format=${CLANG_FORMAT:-clang-format}
fix=0
[ "${1:-}" = "--fix" ] && fix=1

files=0
lines=0
while IFS= read -r -d '' f; do
    if [ "$fix" = 1 ]; then
        "$format" -i --style=file "$f"
        continue
    fi
    changed=$("$format" --style=file "$f" | diff "$f" - | grep -c '^[<>]' || true)
    if [ "$changed" -gt 0 ]; then
        echo "$f: $changed lines"
        files=$((files + 1))
        lines=$((lines + changed))
    fi
done < <(git ls-files -z -- '*.cpp' '*.h')

[ "$fix" = 1 ] && exit 0
if [ "$files" -gt 0 ]; then
    echo "$files files ($lines changed lines) do not follow .clang-format; scripts/check-format.sh --fix formats them"
    exit 1
fi
echo "every source follows .clang-format"
