#!/usr/bin/env bash
# Builds the Debian package in build-deb/ (prefix /usr, Debian's hardening flags, no tests) and
# runs lintian on it. Prints the package's path last.
#
# The package is the same byte for byte from any folder the script is run from: everything
# runs in the top of the sources (dpkg-buildflags maps the folder it runs in out of the debug
# information, so the Build IDs would follow the caller's folder), and SOURCE_DATE_EPOCH, when
# unset, is the time of the last commit. JOBS sets the build's parallel jobs (default: all).
# The files are made under umask 022 whatever the caller's, so the package is the same under any
# umask. The script fails when lintian reports an error or a warning.
set -euo pipefail
umask 022
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
"$top/scripts/deps.sh" package
out="$top/build-deb"
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$top" log -1 --format=%ct 2>/dev/null || true)
  [ -n "$SOURCE_DATE_EPOCH" ] || SOURCE_DATE_EPOCH=$(stat -c %Y "$top/dist/changelog")
fi
export SOURCE_DATE_EPOCH
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S "$top" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DTAVRO_TESTS=OFF -DTAVRO_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$out" -j"${JOBS:-$(nproc)}"
rm -f "$out"/tavro_*.deb
(cd "$out" && cpack -G DEB >/dev/null)
deb=$(ls "$out"/tavro_*.deb)
lintian --tag-display-limit 0 --fail-on error,warning "$deb"
echo "$deb"
