#!/usr/bin/env bash
# Usage: scripts/build-tools.sh   (prints the tools' folder on its last line)
#
# Builds the publisher's tools in build/ (or $BUILD_DIR): tesselcd-check,
# tesselcd-startpage and tesselcd-master in build/bin, with the program files
# the master lays on an image (the target publisher_tools). Installs the
# Debian packages they need when run as root; otherwise says which. A build
# folder configured before (by the test command, say) keeps its settings; a
# new one is configured without tests and benchmarks.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$repo/build}"
# shellcheck source=scripts/deps.sh
source "$repo/scripts/deps.sh"
# xorriso writes the image; the rest builds the tools and the program.
# shellcheck disable=SC2086  # word splitting of the package list is intended
ensure_packages $BUILD_PACKAGES xorriso

settings=()
[[ -f "$build/CMakeCache.txt" ]] ||
  settings=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSEL_BUILD_TESTS=OFF -DTESSEL_BUILD_BENCH=OFF)
echo "==> Configuring $build" >&2
cmake -S "$repo" -B "$build" "${settings[@]}" >&2
echo "==> Building the publisher's tools" >&2
cmake --build "$build" -j"$(nproc)" --target publisher_tools >&2
echo "$build/bin"
