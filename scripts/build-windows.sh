#!/usr/bin/env bash
# Usage: scripts/build-windows.sh   (its last line is the path of TesselCD.exe)
#
# Builds the Windows program TesselCD.exe with mingw-w64 against the cached
# Windows toolchain (scripts/windows-toolchain.sh: a static Qt and
# libjpeg-turbo from Debian's sources, built once per recipe), together with
# the Windows back end's unit tests (run them with
# `ctest --test-dir build/windows`; they run under Wine). The steps it shares
# with build-linux.sh are in scripts/cross-build.sh.
#   BUILD_DIR               the Linux build folder; the Windows build is its
#                           windows/ subfolder (default build/windows)
#   WINDOWS_BUILD_DIR       the Windows build folder itself
#   TESSEL_TOOLCHAIN_CACHE  where toolchains are kept (default ~/.cache/tesselcd-toolchains)
set -euo pipefail

# shellcheck source=scripts/cross-build.sh
source "$(dirname "${BASH_SOURCE[0]}")/cross-build.sh"
build="${WINDOWS_BUILD_DIR:-${BUILD_DIR:-$repo/build}/windows}"
# shellcheck disable=SC2086  # word splitting of the package list is intended
cross_toolchain windows $WINDOWS_PACKAGES

cross_build windows "$build" src/app/TesselCD.exe "" \
  -DTESSEL_WINDOWS_SYSROOTS="$toolchain/qt;$toolchain/jpeg" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$repo/tests/windows/wine-run.sh" \
  -DTESSEL_BUILD_TESTS=ON
