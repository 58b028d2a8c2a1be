#!/usr/bin/env bash
# Makes a build folder usable again after its clone was moved: CMake refuses a build folder whose
# cache names another source folder, so what CMake generated there (the cache and every CMakeFiles
# folder, which hold the objects) is removed and the next configure starts afresh. The rest of
# the folder stays, above all the game folder with the player's tavro.cfg and saved games.
#   moved-build.sh NAME SOURCE BUILD    (NAME: the calling script, for its message)
set -euo pipefail
name=$1
source=$2
build=$3
cache="$build/CMakeCache.txt"
[ -f "$cache" ] || exit 0
configured=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache")
here=$(cd "$source" && pwd -P)
if [ -n "$configured" ] && [ "$(cd "$configured" 2>/dev/null && pwd -P)" = "$here" ]; then
  exit 0
fi
echo "$name: $build was configured for ${configured:-another folder}; configuring it again for $here"
find "$build" -name CMakeFiles -type d -prune -exec rm -rf {} +
rm -f "$cache"
