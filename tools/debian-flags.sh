#!/usr/bin/env bash
# Prints, one a line, the CMake arguments that give a build Debian's own compiler and
# linker hardening, as the Debian package is built with. tools/test.sh builds its release
# tree with the same, so that the package's build finds every object in the compiler cache.
set -euo pipefail
cd "$(dirname "$0")/.."   # the prefix map names the clone itself
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
printf '%s\n' "-DCMAKE_C_FLAGS=$CPPFLAGS $CFLAGS" "-DCMAKE_CXX_FLAGS=$CPPFLAGS $CXXFLAGS" \
              "-DCMAKE_EXE_LINKER_FLAGS=$LDFLAGS" "-DCMAKE_SHARED_LINKER_FLAGS=$LDFLAGS"
