#!/usr/bin/env bash
# Installs what is needed, builds, assembles the program folder (build/app) and starts zy2004.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
exec build/app/zy2004 "$@"
