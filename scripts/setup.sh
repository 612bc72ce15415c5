#!/usr/bin/env bash
# Installs, from Debian's packages, whatever this machine lacks to build and test
# the library. Extra package names may be given as arguments.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libopencv-dev libopencv-contrib-dev libgtest-dev libbenchmark-dev "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
