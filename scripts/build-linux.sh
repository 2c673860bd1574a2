#!/usr/bin/env bash
# Usage: scripts/build-linux.sh   (prints the program's path on its last line)
#
# Builds the disc's Linux program: one file, TesselCD, against the Linux
# toolchain (scripts/linux-toolchain.sh: a Debian 11 root and a static,
# size-lean Qt), so that it starts on every x86-64 desktop since Debian 11
# with only what a desktop has (packaging/system-libraries.txt). Builds in
# build/linux (LINUX_BUILD_DIR, or BUILD_DIR/linux).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${LINUX_BUILD_DIR:-${BUILD_DIR:-$repo/build}/linux}"
source "$repo/scripts/deps.sh"
ensure_packages $LINUX_PACKAGES >&2

toolchain="$("$repo/scripts/linux-toolchain.sh" | tail -n 1)"

cmake -S "$repo" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchains/linux-x86_64.cmake" \
  -DTESSEL_LINUX_ROOT="$toolchain" \
  -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >&2
cmake --build "$build" -j"$(nproc)" --target TesselCD >&2

program="$build/src/app/TesselCD"
echo "build-linux: $(stat -c %s "$program") bytes, toolchain $toolchain" >&2
echo "$program"
