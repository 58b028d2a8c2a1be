#!/usr/bin/env bash
# Builds the web page into build-web/site/ (the game, setup and the player compiled to
# WebAssembly with Debian's emscripten, the data tree of the native build beside them), and
# with `serve` serves it on 127.0.0.1 until stopped.
#   scripts/web.sh [build|serve] [PORT]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" web
jobs=${JOBS:-$(nproc)}

# Debian's emscripten runs its JavaScript tools with the node on PATH and looks for Debian's
# JavaScript modules (acorn, ...) where Debian's node would: a node from elsewhere needs them
# on NODE_PATH.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs

# The data tree comes from the native build's data compiler.
"$top/scripts/moved-build.sh" run "$top" "$top/build"
if [ ! -f "$top/build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRO_TESTS=OFF \
    -DTAVRO_BENCH=OFF >/dev/null
fi
cmake --build "$top/build" -j"$jobs" --target assets

# The page's synthesizer and the browser tests' driver, as the lock file pins them.
if [ ! -d "$top/web/node_modules/js-synthesizer" ] || [ ! -d "$top/web/node_modules/playwright-core" ] ||
   [ "$top/web/package-lock.json" -nt "$top/web/node_modules" ]; then
  (cd "$top/web" && npm ci --no-audit --no-fund --loglevel=error)
fi

"$top/scripts/moved-build.sh" run "$top" "$top/build-web"
emcmake cmake -S "$top" -B "$top/build-web" -DCMAKE_BUILD_TYPE=Release \
  -DTAVRO_DATA_TREE="$top/build/tavro" >/dev/null
cmake --build "$top/build-web" -j"$jobs"

if [ "${1:-build}" = serve ]; then
  port=${2:-8000}
  echo "tavro is served at http://127.0.0.1:$port/ (the game; ?program=setup, ?program=play&file=...); Ctrl+C stops"
  cd "$top/build-web/site"
  exec python3 -m http.server "$port" --bind 127.0.0.1
fi
