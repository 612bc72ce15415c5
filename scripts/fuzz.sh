#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang under ASan + UBSan (build-fuzz/), replays
# the saved corpus of every harness, then fuzzes each harness in turn.
#   scripts/fuzz.sh [HARNESS...]      default: every harness
# Environment:
#   ZAZA_FUZZ_SECONDS   time per harness in seconds (default 60; 0 only replays)
#   ZAZA_FUZZ_TIMEOUT   seconds after which one input counts as a hang (default 10)
#   ZAZA_FUZZ_JOBS      parallel fuzzing processes per harness (default 1)
#   ZAZA_FUZZ_TSAN      1 (default): when the thread-sanitizer build (build-tsan/,
#                       scripts/test.sh thread) has the harness replays, also replay
#                       the inputs gathered here under it, since races show only there
# New inputs go to build-fuzz/corpus/<harness>/ (kept between runs), findings to
# build-fuzz/findings/<harness>/. Any finding fails the script.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$repo/scripts/setup.sh" clang libclang-rt-14-dev

seconds="${ZAZA_FUZZ_SECONDS:-60}"
timeout="${ZAZA_FUZZ_TIMEOUT:-10}"
jobs="${ZAZA_FUZZ_JOBS:-1}"
tsan="${ZAZA_FUZZ_TSAN:-1}"
dir="$repo/build-fuzz"
harnesses=("$@")

CC=clang CXX=clang++ cmake -S "$repo" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAZA_WERROR=ON \
  -DZAZA_SANITIZE=address -DZAZA_BUILD_FUZZ=ON -DZAZA_BUILD_TESTS=OFF -DZAZA_BUILD_BENCH=OFF -DZAZA_BUILD_TOOLS=OFF \
  -DZAZA_X86_BASELINE="${ZAZA_X86_BASELINE-x86-64-v3}" >/dev/null
cmake --build "$dir"
if [ ${#harnesses[@]} -eq 0 ]; then
  for bin in "$dir"/fuzz/zaza_fuzz_*; do harnesses+=("${bin##*/zaza_fuzz_}"); done
fi
parallel=()
[ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")

. "$repo/scripts/sanitizer_options.sh"
for h in "${harnesses[@]}"; do
  bin="$dir/fuzz/zaza_fuzz_$h"
  seeds="$repo/fuzz/corpus/$h"
  work="$dir/corpus/$h"
  findings="$dir/findings/$h"
  mkdir -p "$work" "$findings"
  echo "== $h: replaying $(find "$seeds" -type f | wc -l) saved inputs"
  "$bin" -timeout="$timeout" -rss_limit_mb=4096 "$seeds"/* 2>"$findings/replay.log" || {
    tail -n 60 "$findings/replay.log" >&2
    echo "fuzz.sh: $h: a saved input fails" >&2
    exit 1
  }
  [ "$seconds" -gt 0 ] || continue
  echo "== $h: fuzzing for $seconds s"
  # libFuzzer adds new inputs to the first folder; the saved corpus only seeds it.
  if ! (cd "$findings" && "$bin" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=4096 \
      -print_final_stats=1 "${parallel[@]}" -artifact_prefix="$findings/" "$work" "$seeds" >"$findings/fuzz.log" 2>&1); then
    tail -n 80 "$findings/fuzz.log" >&2
    echo "fuzz.sh: $h: finding, input saved in $findings/" >&2
    exit 1
  fi
  grep -E '^stat::number_of_executed_units|^Done [0-9]+ runs' "$findings/fuzz.log" | sed "s/^/   $h: /" || true
  replay="$repo/build-tsan/fuzz/zaza_fuzz_replay_$h"
  if [ "$tsan" = 1 ] && [ -x "$replay" ] && [ -n "$(ls -A "$work")" ]; then
    cmake --build "$repo/build-tsan" --target "zaza_fuzz_replay_$h" >/dev/null
    echo "== $h: replaying $(find "$work" -type f | wc -l) gathered inputs under the thread sanitizer"
    if ! "$replay" "$work" >"$findings/tsan.log" 2>&1; then
      tail -n 80 "$findings/tsan.log" >&2
      echo "fuzz.sh: $h: finding under the thread sanitizer, see the last input named in $findings/tsan.log" >&2
      exit 1
    fi
  fi
done
