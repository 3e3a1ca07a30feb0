#!/usr/bin/env bash
# Fails naming each C++ file that differs from the committed .clang-format.
set -euo pipefail
cd "${1:-$(dirname "$0")/../..}"
status=0
while IFS= read -r -d '' f; do
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f (run clang-format -i $f)"
    status=1
  fi
done < <(find main tools restart tests bench \( -name '*.cpp' -o -name '*.h' \) \
           -not -path 'tests/fuzz/corpus/*' -print0)
exit $status
