#!/usr/bin/env bash
# The codec's tool and the data compiler stand without the PC: neither program needs SDL or
# FluidSynth, directly or through a library it links.
set -u
status=0
for program in "$@"; do
  needed=$(readelf -d "$program" 2>/dev/null | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  if [ -z "$needed" ]; then
    echo "$program: cannot read its dynamic section"
    status=1
    continue
  fi
  # What the linked libraries need in turn counts too.
  deep=$(ldd "$program" 2>/dev/null | awk '{ print $1 }')
  bad=$(printf '%s\n%s\n' "$needed" "$deep" | grep -iE '^lib(SDL2|fluidsynth)' | sort -u)
  if [ -n "$bad" ]; then
    echo "$program links $(echo $bad)"
    status=1
  fi
done
[ $status -eq 0 ] && echo "ok"
exit $status
