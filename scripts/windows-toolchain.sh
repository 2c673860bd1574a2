#!/usr/bin/env bash
# Usage: scripts/windows-toolchain.sh   (prints the toolchain's folder on its last line)
#        scripts/windows-toolchain.sh --print-key   (only the recipe key; builds nothing)
#
# The Windows toolchain of TesselCD.exe, made only of Debian's packages and
# their sources: mingw-w64 (POSIX threads), a static, size-lean Qt 6 cross-built
# from Debian's own qt6-base source with Debian's Qt host tools, and a static
# libjpeg-turbo from Debian's source.
#
# It lives in a cache folder outside any build tree, keyed by its recipe (this
# file, the CMake toolchain file, the source versions and the compiler's
# version), so a second build or a second clone reuses it; a changed configure
# line makes a new one. Only a complete toolchain is ever used: it is built in
# a work folder and moved into place at the end.
#   TESSEL_TOOLCHAIN_CACHE  cache folder (default ~/.cache/tesselcd-toolchains)
#   JOBS                    parallel build jobs (default: the number of cores)
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache="${TESSEL_TOOLCHAIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tesselcd-toolchains}"
jobs="${JOBS:-$(nproc)}"
toolchain_file="$repo/cmake/toolchains/windows-x86_64.cmake"
source "$repo/scripts/debian-sources.sh"
# shellcheck source=scripts/toolchain-cache.sh
source "$repo/scripts/toolchain-cache.sh"
mingw=x86_64-w64-mingw32

# The sources: the versions of Debian's packages that this machine has, so the
# Qt source matches Debian's Qt host tools exactly.
qt_version="$(dpkg-query -W -f='${Version}' qt6-base-dev)"
jpeg_version="$(dpkg-query -W -f='${Version}' libjpeg62-turbo-dev)"
gcc_version="$("$mingw-g++-posix" -dumpfullversion)"

# The configure line of Qt: Core, Gui and Widgets with the Windows platform
# plugin and accessibility; everything the program does not use is off.
# Debian's source lacks the tablet library (tabletevent off); switching
# Direct2D off breaks the Windows plugin's link in 6.4, so it stays on. The
# program decodes its pictures with libjpeg-turbo, so Qt's JPEG plugin goes.
qt_configure=(
  -release -static -static-runtime -optimize-size
  -nomake examples -nomake tests -nomake benchmarks
  -feature-accessibility
  -no-icu -no-opengl -no-dbus -no-vulkan -no-zstd -no-openssl
  -no-feature-network -no-feature-sql -no-feature-printsupport
  -no-feature-testlib -no-feature-concurrent -no-feature-xml
  -no-feature-tabletevent -no-libjpeg -no-gif -no-freetype -no-fontconfig
  -no-feature-textmarkdownreader -no-feature-textmarkdownwriter
  -no-feature-textodfwriter -no-feature-pdf
  -qt-zlib -qt-libpng -qt-pcre -qt-harfbuzz -qt-doubleconversion
)
# Sections per function and datum, so the program's link drops what it never
# calls.
lean_flags="-ffunction-sections -fdata-sections"
# libjpeg-turbo's configure line: jpeg_configure (scripts/toolchain-cache.sh).

# The recipe: what decides the toolchain's content. Comments and the way the
# sources are fetched do not, so editing them does not rebuild Qt.
recipe="qt6-base $qt_version
libjpeg-turbo $jpeg_version
mingw-w64 GCC $gcc_version
Qt configure: ${qt_configure[*]}
libjpeg-turbo configure: ${jpeg_configure[*]}
flags: $lean_flags
$(cat "$toolchain_file")"
key="$(printf '%s' "$recipe" | sha256sum | cut -c1-16)"
dest="$cache/windows-x86_64-$key"
toolchain_print_key "$key" "$@"

toolchain_reuse windows-toolchain "$dest"
toolchain_lock windows-toolchain "$cache" "$key" "$dest"

started=$SECONDS
work="$cache/work-$key"
rm -rf "$work"
mkdir -p "$work"
echo "windows-toolchain: building $dest (Qt $qt_version, libjpeg-turbo $jpeg_version, mingw-w64 GCC $gcc_version)" >&2
echo "windows-toolchain: a first build takes about three quarters of an hour on two cores" >&2

# --- Debian's sources, through a private apt configuration --------------------
fetch_debian_sources "$work" "qt6-base=$qt_version" "libjpeg-turbo=$jpeg_version"
unpack_debian_sources "$work" qt6-base=qtbase libjpeg-turbo=libjpeg-turbo

# Installed straight to its place; only the "complete" stamp, written last,
# makes it usable.
rm -rf "$dest"
mkdir -p "$dest"

# --- libjpeg-turbo: static, classic API, SIMD (nasm) --------------------------
toolchain_build_jpeg "$work/libjpeg-turbo" "$work/build-jpeg" "$toolchain_file" "" \
  -DCMAKE_INSTALL_PREFIX="$dest/jpeg"

# --- Qt: static, size-lean, cross-built with Debian's host tools --------------
toolchain_build_qt "$work/qtbase" "$work/build-qt" "$dest/qt" "$toolchain_file"

{
  echo "$recipe"
  echo "built in $((SECONDS - started)) s on $(nproc) cores, $(date -u +%Y-%m-%dT%H:%MZ)"
} >"$dest/recipe.txt"
touch "$dest/complete"
rm -rf "$work"
echo "windows-toolchain: built in $((SECONDS - started)) s" >&2
echo "$dest"
