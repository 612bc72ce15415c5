#!/usr/bin/env bash
# Configures one build folder the way the demo and the test suite share it:
#   scripts/configure.sh DIR [address|thread]
# Warnings are errors. ZAZA_X86_BASELINE in the environment picks the x86-64 -march
# baseline (default x86-64-v3; empty for the compiler's default); changing it
# rebuilds the folder.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$1"
sanitize="${2:-}"
bench=ON
[ -n "$sanitize" ] && bench=OFF
cmake -S "$repo" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAZA_WERROR=ON \
  -DZAZA_SANITIZE="$sanitize" -DZAZA_BUILD_BENCH=$bench \
  -DZAZA_X86_BASELINE="${ZAZA_X86_BASELINE-x86-64-v3}"
