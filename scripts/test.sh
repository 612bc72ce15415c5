#!/usr/bin/env bash
# Builds the library with warnings as errors and runs the whole test suite.
#   scripts/test.sh                 plain build (build/)
#   scripts/test.sh address         ASan + UBSan build (build-asan/)
#   scripts/test.sh thread          TSan build (build-tsan/)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

sanitize="${1:-}"
dir=build${sanitize:+-${sanitize/address/asan}}
dir=${dir/thread/tsan}
bench=ON
[ -n "$sanitize" ] && bench=OFF

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAZA_WERROR=ON \
  -DZAZA_SANITIZE="$sanitize" -DZAZA_BUILD_BENCH=$bench
cmake --build "$dir"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
(cd "$dir" && ctest -j"$(nproc)" --output-on-failure --timeout 900)
