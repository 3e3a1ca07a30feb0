#!/usr/bin/env bash
# Runs every libFuzzer harness of tests/fuzz for real, each until SECONDS (default 600) or
# FUZZ_RUNS executions (default 1000000) whichever comes first, FUZZ_JOBS harnesses at a time
# (default: one per core), with the committed corpus as seeds. New inputs go to
# build-fuzz/work/<harness>/, findings to build-fuzz/work/findings/; copy a finding into
# tests/fuzz/corpus/<harness>/ once it is fixed.
# Usage: scripts/fuzz.sh [SECONDS] [HARNESS...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
seconds=${1:-600}
shift || true
runs=${FUZZ_RUNS:-1000000}
jobs=${FUZZ_JOBS:-$(nproc)}

CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZY_WITH_GUI=OFF \
  -DZY_SANITIZE=ON -DZY_FUZZ=ON -DZY_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)"

harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for f in tests/fuzz/*_fuzz.cpp; do harnesses+=("$(basename "$f" _fuzz.cpp)"); done
fi
mkdir -p build-fuzz/work/findings
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1

run_one() {
  local h=$1
  mkdir -p "build-fuzz/work/$h"
  local start=$SECONDS
  local rc=0
  "build-fuzz/fuzz/${h}_fuzz" -max_total_time="$seconds" -runs="$runs" -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix="build-fuzz/work/findings/$h-" -print_final_stats=1 \
    "build-fuzz/work/$h" "tests/fuzz/corpus/$h" 2> "build-fuzz/work/$h.log" || rc=$?
  local execs rss
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/work/$h.log")
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "build-fuzz/work/$h.log")
  if [ $rc -eq 0 ]; then
    echo "$h: ${execs:-?} executions in $((SECONDS - start)) s, peak ${rss:-?} MB, no finding"
  else
    echo "$h: FINDING after $((SECONDS - start)) s: see build-fuzz/work/$h.log"
  fi
  return $rc
}

status=0
collect() {  # waits for one harness; 127: none left
  local rc=0
  wait -n || rc=$?
  [ $rc -ne 0 ] && [ $rc -ne 127 ] && status=1
  return $rc
}
for h in "${harnesses[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do collect || true; done
  run_one "$h" &
done
while collect || [ $? -ne 127 ]; do :; done
exit $status
