#!/usr/bin/env bash
# Usage: scripts/fuzz-freexl.sh              (builds if needed; prints the install prefix)
#        scripts/fuzz-freexl.sh --print-key  (only the recipe key; builds nothing)
#
# A static FreeXL for the workbook fuzz target, compiled with clang and the
# targets' sanitizers and coverage, so that libFuzzer steers by the branches
# inside the library and ASan sees its loads and stores. Built from the same
# Debian source package as the tools' copy (the version of the installed
# libfreexl-dev), cached like the toolchains in
# ~/.cache/tesselcd-toolchains/fuzz-freexl-<key>, the key taken from the
# source version, the configure line, the flags and the compiler's version.
# FreeXL needs only iconv, which glibc has.
#   TESSEL_TOOLCHAIN_CACHE  cache folder (default ~/.cache/tesselcd-toolchains)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/debian-sources.sh
source "$repo/scripts/debian-sources.sh"
# shellcheck source=scripts/toolchain-cache.sh
source "$repo/scripts/toolchain-cache.sh"

cache=${TESSEL_TOOLCHAIN_CACHE:-$HOME/.cache/tesselcd-toolchains}
freexl_version="$(dpkg-query -W -f='${Version}' libfreexl-dev)"
clang_version="$(clang --version | head -n 1)"

fuzz_freexl_configure=(--disable-shared --enable-static --disable-dependency-tracking)
# The sanitizers of the fuzz targets (fuzz/CMakeLists.txt), with coverage
# but without libFuzzer's main, which the targets link.
fuzz_freexl_flags="-O2 -g -DNDEBUG -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

recipe="freexl $freexl_version
compiler: $clang_version
freexl configure: ${fuzz_freexl_configure[*]}
flags: $fuzz_freexl_flags"
key="$(printf '%s' "$recipe" | sha256sum | cut -c1-16)"
dest="$cache/fuzz-freexl-$key"
toolchain_print_key "$key" "$@"

toolchain_reuse fuzz-freexl "$dest"
toolchain_lock fuzz-freexl "$cache" "$key" "$dest"

echo "fuzz-freexl: building $dest (freexl $freexl_version, $clang_version)" >&2
work="$cache/work-fuzz-freexl-$key"
rm -rf "$work" "$dest"
mkdir -p "$work"
fetch_debian_sources "$work" "freexl=$freexl_version"
unpack_debian_sources "$work" freexl=freexl

(
  cd "$work/freexl"
  CC=clang CFLAGS="$fuzz_freexl_flags" LDFLAGS="-fsanitize=address,undefined" \
    ./configure --prefix="$dest" "${fuzz_freexl_configure[@]}" >&2
  # Only the library: the examples and tests would need the fuzzer's main.
  make -C src -j2 >&2
  make -C src install >&2
  make -C headers install >&2
)
[[ -f "$dest/lib/libfreexl.a" && -f "$dest/include/freexl.h" ]] || {
  echo "fuzz-freexl: no libfreexl.a or freexl.h in $dest" >&2
  exit 1
}
printf '%s\n' "$recipe" >"$dest/recipe.txt"
rm -rf "$work"
touch "$dest/complete"
echo "$dest"
