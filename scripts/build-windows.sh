#!/usr/bin/env bash
# Usage: scripts/build-windows.sh   (its last line is the path of TesselCD.exe)
#
# Builds the Windows program TesselCD.exe with mingw-w64 against the cached
# Windows toolchain (scripts/windows-toolchain.sh: a static Qt and
# libjpeg-turbo from Debian's sources, built once per recipe), together with
# the Windows back end's unit tests (run them with
# `ctest --test-dir build/windows`; they run under Wine).
#   BUILD_DIR               the Linux build folder; the Windows build is its
#                           windows/ subfolder (default build/windows)
#   WINDOWS_BUILD_DIR       the Windows build folder itself
#   TESSEL_TOOLCHAIN_CACHE  where toolchains are kept (default ~/.cache/tesselcd-toolchains)
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WINDOWS_BUILD_DIR:-${BUILD_DIR:-$repo/build}/windows}"
# shellcheck source=scripts/deps.sh
source "$repo/scripts/deps.sh"
# shellcheck disable=SC2086  # word splitting of the package list is intended
ensure_packages $WINDOWS_PACKAGES >&2

toolchain="$("$repo/scripts/windows-toolchain.sh" | tail -n 1)"

cmake -S "$repo" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchains/windows-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DTESSEL_WINDOWS_SYSROOTS="$toolchain/qt;$toolchain/jpeg" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$repo/tests/windows/wine-run.sh" \
  -DTESSEL_BUILD_TESTS=ON >&2
cmake --build "$build" -j"$(nproc)" >&2

exe="$build/src/app/TesselCD.exe"
echo "build-windows: $(stat -c %s "$exe") bytes, toolchain $toolchain" >&2
echo "$exe"
