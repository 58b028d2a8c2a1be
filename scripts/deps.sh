#!/usr/bin/env bash
# Installs the Debian packages a task needs, when any is missing (through sudo when not root),
# or lists them.
#   scripts/deps.sh [play|test|package|web]          installs what is missing of the set
#   scripts/deps.sh --list [play|test|package|web]   prints the set's packages, one a line
# play (the default): building the programs and the data, and playing with music;
# test: that and the test tools (./test), with the FM soundfont bench/loudness.sh measures too;
# package: that and what `cpack -G DEB` and lintian use;
# web: that and what the web page's build and its browser tests use (npm too, when no node
# installation brought its own).
set -euo pipefail

play=(
  build-essential cmake pkg-config
  libsdl2-dev libx11-dev libfluidsynth-dev libpng-dev libimagequant-dev
  fluid-soundfont-gm timgm6mb-soundfont
)
test=(
  clang clang-format
  opl3-soundfont
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth ffmpeg openbox xdotool
  desktop-file-utils appstream groff-base
)
package=(dpkg-dev fakeroot file lintian)
web=(emscripten chromium nodejs)

list=false
if [ "${1:-}" = --list ]; then list=true; shift; fi
case "${1:-play}" in
  play) packages=("${play[@]}") ;;
  test) packages=("${play[@]}" "${test[@]}") ;;
  package) packages=("${play[@]}" "${package[@]}") ;;
  web) packages=("${play[@]}" "${web[@]}") ;;
  *) echo "usage: $0 [--list] [play|test|package|web]" >&2; exit 2 ;;
esac
if $list; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ "${1:-play}" = web ] && ! command -v npm >/dev/null && missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
