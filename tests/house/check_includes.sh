#!/usr/bin/env bash
# SDL, FluidSynth and POSIX headers are included only under platform/ (and by tests and
# benchmarks): everything else talks to the PC.
set -u
top=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$top" || exit 2
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL|fluidsynth|unistd\.h|termios\.h|sys/|pthread\.h|dirent\.h|fcntl\.h|signal\.h|pty\.h|poll\.h|dlfcn\.h|spawn\.h)'
hits=$(find . -path ./platform -prune -o -path ./tests -prune -o -path ./bench -prune -o -path './build*' -prune \
        -o -path ./.git -prune -o \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \) -print0 \
      | xargs -0 -r grep -nE "$pattern" || true)
if [ -n "$hits" ]; then
  echo "Host headers outside platform/:"
  echo "$hits"
  exit 1
fi
echo "ok"
