#!/usr/bin/env bash
# Installs, from Debian's packages, whatever this machine lacks to build and test
# the library. Extra package names may be given as arguments. Installing needs root
# or sudo; without either it prints the command to run as root and fails.
set -euo pipefail

# python3-skimage brings the photographs that the whole-burst tests film.
packages=(cmake ninja-build g++ pkg-config libopencv-dev libopencv-contrib-dev libgtest-dev libbenchmark-dev
  python3-skimage "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "setup.sh: these packages are missing: ${missing[*]}" >&2
  echo "setup.sh: installing them needs root, and sudo is not available; as root, run:" >&2
  echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
