#!/usr/bin/env bash
# Sets up, builds and runs the library's main job: the host tool registering a
# synthetic handheld burst (falls back to the benchmarks where the tool is absent).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
if [ -x build/tools/zaza_host ]; then
  exec build/tools/zaza_host "$@"
else
  exec build/bench/zaza_bench "$@"
fi
