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
. "$repo/scripts/sanitizer_options.sh"
ctest --test-dir "$dir" -j"$(nproc)" --output-on-failure --timeout 900
