#!/usr/bin/env bash
# Builds the Debian package in build-deb/ (prefix /usr, Debian's hardening flags, no tests) and
# runs lintian on it. Prints the package's path last.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" package
out="$top/build-deb"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S "$top" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DTAVRO_TESTS=OFF -DTAVRO_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$out" -j"$(nproc)"
rm -f "$out"/tavro_*.deb
(cd "$out" && cpack -G DEB >/dev/null)
deb=$(ls "$out"/tavro_*.deb)
lintian --tag-display-limit 0 "$deb" || true
echo "$deb"
