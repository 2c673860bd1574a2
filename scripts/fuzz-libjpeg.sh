#!/usr/bin/env bash
# Usage: scripts/fuzz-libjpeg.sh              (builds if needed; prints the install prefix)
#        scripts/fuzz-libjpeg.sh --print-key  (only the recipe key; builds nothing)
#
# A static libjpeg-turbo for the fuzz targets, compiled with clang and the
# targets' sanitizers and coverage, so that libFuzzer sees inside the decoder
# and ASan sees the library's stores into our buffers. Built from the same
# Debian source package as the programs' copy (the version of the installed
# libjpeg62-turbo-dev), cached like the toolchains in
# ~/.cache/tesselcd-toolchains/fuzz-libjpeg-<key>, the key taken from the
# source version, the configure line, the flags and the compiler's version.
#   TESSEL_TOOLCHAIN_CACHE  cache folder (default ~/.cache/tesselcd-toolchains)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/debian-sources.sh
source "$repo/scripts/debian-sources.sh"
# shellcheck source=scripts/toolchain-cache.sh
source "$repo/scripts/toolchain-cache.sh"

cache=${TESSEL_TOOLCHAIN_CACHE:-$HOME/.cache/tesselcd-toolchains}
jpeg_version="$(dpkg-query -W -f='${Version}' libjpeg62-turbo-dev)"
clang_version="$(clang --version | head -n 1)"

# The classic API as the programs build it, but without SIMD: the assembly
# is not instrumented, so with it the sanitizers would not see the IDCT,
# upsampling and colour conversion stores (into our output rows among them)
# and libFuzzer would get no coverage from them. The C paths are the ones the
# SIMD code replaces one for one, so the wrapper meets the same API.
fuzz_jpeg_configure=(
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
  -DWITH_JPEG8=OFF -DWITH_ARITH_DEC=ON -DWITH_ARITH_ENC=OFF
)
# The sanitizers of the fuzz targets (fuzz/CMakeLists.txt), with coverage
# but without libFuzzer's main, which the targets link.
fuzz_jpeg_flags="-O2 -g -DNDEBUG -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

recipe="libjpeg-turbo $jpeg_version
compiler: $clang_version
libjpeg-turbo configure: ${fuzz_jpeg_configure[*]}
flags: $fuzz_jpeg_flags"
key="$(printf '%s' "$recipe" | sha256sum | cut -c1-16)"
dest="$cache/fuzz-libjpeg-$key"
toolchain_print_key "$key" "$@"

toolchain_reuse fuzz-libjpeg "$dest"
toolchain_lock fuzz-libjpeg "$cache" "$key" "$dest"

echo "fuzz-libjpeg: building $dest (libjpeg-turbo $jpeg_version, $clang_version)" >&2
work="$cache/work-fuzz-libjpeg-$key"
rm -rf "$work" "$dest"
mkdir -p "$work"
fetch_debian_sources "$work" "libjpeg-turbo=$jpeg_version"
unpack_debian_sources "$work" libjpeg-turbo=libjpeg-turbo

cmake -S "$work/libjpeg-turbo" -B "$work/build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS_RELEASE="$fuzz_jpeg_flags" \
  -DCMAKE_INSTALL_PREFIX="$dest" -DCMAKE_INSTALL_DEFAULT_LIBDIR=lib \
  "${fuzz_jpeg_configure[@]}" >&2
# Only the library: the command-line tools and tests would need the fuzzer's
# main to link.
cmake --build "$work/build" --target jpeg-static -j2 >&2
mkdir -p "$dest/lib" "$dest/include"
cp "$work/build/libjpeg.a" "$dest/lib/"
cp "$work/build/jconfig.h" "$work/libjpeg-turbo/jerror.h" "$work/libjpeg-turbo/jmorecfg.h" \
  "$work/libjpeg-turbo/jpeglib.h" "$dest/include/"
printf '%s\n' "$recipe" >"$dest/recipe.txt"
rm -rf "$work"
touch "$dest/complete"
echo "$dest"
