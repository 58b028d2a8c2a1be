#!/usr/bin/env bash
# What the game, setup and the player include of the PC brings no thread, codec, SDL or
# FluidSynth header with it: those stay in the PC's own sources.
set -u
top=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cxx=${2:-c++}
cd "$top" || exit 2
forbidden='/(thread|mutex|condition_variable|future|shared_mutex|semaphore)$|(^|/)flic/|SDL|fluidsynth'
headers=$(grep -rhoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"platform/[^"]+\.h"' game setup player |
          sed -E 's/.*"(.*)"/\1/' | sort -u)
[ -n "$headers" ] || { echo "no platform headers found"; exit 2; }
bad=0
for header in $headers; do
  if ! tree=$("$cxx" -std=c++20 -I. -H -fsyntax-only -x c++ "$header" 2>&1 >/dev/null); then
    echo "$header does not compile on its own:"; echo "$tree" | head -5; bad=1; continue
  fi
  heavy=$(echo "$tree" | grep -E '^\.+ ' | sed -E 's/^\.+ //' | grep -E "$forbidden" | sort -u)
  if [ -n "$heavy" ]; then
    echo "$header brings in:"; echo "$heavy" | sed 's/^/  /'; bad=1
  fi
done
[ "$bad" = 0 ] && echo "ok: $(echo "$headers" | wc -l) headers"
exit "$bad"
