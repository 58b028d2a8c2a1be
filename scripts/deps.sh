#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing (through sudo when not root).
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang
  libsdl2-dev libfluidsynth-dev libpng-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fluid-soundfont-gm timgm6mb-soundfont
  xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
