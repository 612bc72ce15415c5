#!/usr/bin/env bash
# Sets up, builds and runs the library's main job: the host tool registering a
# synthetic handheld burst. Arguments go to the tool and are read from the caller's
# working directory (image paths, --out). Shares build/ with scripts/test.sh and builds
# only the tool and what it links.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$repo/scripts/setup.sh"
"$repo/scripts/configure.sh" "$repo/build" >/dev/null
cmake --build "$repo/build" --target zaza_host
exec "$repo/build/tools/zaza_host" "$@"
