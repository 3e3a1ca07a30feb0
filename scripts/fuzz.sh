#!/usr/bin/env bash
# Runs every libFuzzer harness of tests/fuzz for real: SECONDS each (default 600), with the
# committed corpus as seeds. New inputs go to build-fuzz/work/<harness>/, findings to
# build-fuzz/work/findings/; copy a finding into tests/fuzz/corpus/<harness>/ once it is fixed.
# Usage: scripts/fuzz.sh [SECONDS] [HARNESS...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
seconds=${1:-600}
shift || true

CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZY_WITH_GUI=OFF \
  -DZY_SANITIZE=ON -DZY_FUZZ=ON -DZY_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)"

harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for f in tests/fuzz/*_fuzz.cpp; do harnesses+=("$(basename "$f" _fuzz.cpp)"); done
fi
mkdir -p build-fuzz/work/findings
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
status=0
for h in "${harnesses[@]}"; do
  mkdir -p "build-fuzz/work/$h"
  echo "== $h: $seconds s"
  if ! "build-fuzz/fuzz/${h}_fuzz" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -artifact_prefix="build-fuzz/work/findings/$h-" -print_final_stats=1 \
      "build-fuzz/work/$h" "tests/fuzz/corpus/$h" 2> "build-fuzz/work/$h.log"; then
    status=1
    echo "   finding: see build-fuzz/work/$h.log"
  fi
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "build-fuzz/work/$h.log" | sed 's/^/   /'
done
exit $status
