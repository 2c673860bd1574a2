#!/usr/bin/env bash
# Usage: scripts/build-linux.sh   (prints the program's path on its last line)
#
# Builds the disc's Linux program: one file, TesselCD, against the Linux
# toolchain (scripts/linux-toolchain.sh: a Debian 11 root and a static,
# size-lean Qt), so that it starts on every x86-64 desktop since Debian 11
# with only what a desktop has (packaging/system-libraries.txt). Builds in
# build/linux (LINUX_BUILD_DIR, or BUILD_DIR/linux). The steps it shares with
# build-windows.sh are in scripts/cross-build.sh.
set -euo pipefail

# shellcheck source=scripts/cross-build.sh
source "$(dirname "${BASH_SOURCE[0]}")/cross-build.sh"
build="${LINUX_BUILD_DIR:-${BUILD_DIR:-$repo/build}/linux}"
# shellcheck disable=SC2086  # word splitting of the package list is intended
cross_toolchain linux $LINUX_PACKAGES

cross_build linux "$build" src/app/TesselCD TesselCD \
  -DTESSEL_LINUX_ROOT="$toolchain"
