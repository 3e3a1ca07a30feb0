#!/usr/bin/env bash
# Installs what is needed, builds and runs every test:
#  1. the full build (engine, windows, programs) with all tests;
#  2. the engine alone without Qt Widgets, built with clang under AddressSanitizer and
#     UndefinedBehaviorSanitizer, with the engine tests (a widget include in the engine breaks
#     this build) and every fuzz harness run once over its committed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")

cmake -S . -B build-engine-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZY_WITH_GUI=OFF -DZY_SANITIZE=ON -DZY_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build build-engine-asan -j "$jobs"
(cd build-engine-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")
