#!/usr/bin/env bash
# Builds the library with warnings as errors and runs the whole test suite.
#   scripts/test.sh                 plain build (build/, shared with scripts/demo.sh)
#   scripts/test.sh address         ASan + UBSan build (build-asan/)
#   scripts/test.sh thread          TSan build (build-tsan/)
# ZAZA_X86_BASELINE picks the x86-64 baseline, as for scripts/configure.sh.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$repo/scripts/setup.sh"

sanitize="${1:-}"
case "$sanitize" in
  "") dir="$repo/build" ;;
  address) dir="$repo/build-asan" ;;
  thread) dir="$repo/build-tsan" ;;
  *) echo "usage: $0 [address|thread]" >&2; exit 2 ;;
esac

"$repo/scripts/configure.sh" "$dir" "$sanitize"
cmake --build "$dir"
# intercept_tls_get_addr=0: GCC 12's LeakSanitizer can crash at exit on dynamically allocated
# TLS (OpenCV's threads); leak checking itself stays on.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
ctest --test-dir "$dir" -j"$(nproc)" --output-on-failure --timeout 900
