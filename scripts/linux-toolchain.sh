#!/usr/bin/env bash
# Usage: scripts/linux-toolchain.sh   (as root; prints the toolchain's folder on its last line)
#        scripts/linux-toolchain.sh --print-key   (only the recipe key; builds nothing)
#
# The Linux toolchain of the disc's TesselCD, made only of Debian's packages
# and their sources: a Debian 11 system root (debootstrap from the mirror this
# machine uses), so the program needs nothing newer than glibc 2.31; the build
# machine's GCC against it (cmake/toolchains/linux-x86_64.cmake, with the C++
# runtime linked in and a small shim for glibc); and, built from the sources
# of Debian's own packages, a static, size-lean Qt 6 with its X11 and Wayland
# platform integrations linked in, a static libjpeg-turbo and a static
# libxkbcommon. What every desktop has (libc, libX11 and libxcb, fontconfig,
# freetype, D-Bus, Wayland's client library: packaging/system-libraries.txt)
# stays the system's; the rest goes into the program.
#
# Same conventions as the Windows toolchain (scripts/windows-toolchain.sh): a
# cache folder outside any build tree, keyed by its recipe; a lock per recipe;
# a "complete" stamp written last. A build that stops part-way resumes from
# its last finished step on the next run.
#   TESSEL_TOOLCHAIN_CACHE  cache folder (default ~/.cache/tesselcd-toolchains)
#   JOBS                    parallel build jobs (default: the number of cores)
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache="${TESSEL_TOOLCHAIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tesselcd-toolchains}"
jobs="${JOBS:-$(nproc)}"
toolchain_file="$repo/cmake/toolchains/linux-x86_64.cmake"
shim_source="$repo/cmake/toolchains/glibc-compat.c"
source "$repo/scripts/debian-sources.sh"
# shellcheck source=scripts/toolchain-cache.sh
source "$repo/scripts/toolchain-cache.sh"

# The sources: the versions of Debian's packages that this machine has, so Qt
# matches Debian's Qt host tools (moc, rcc, uic, qtwaylandscanner) exactly.
qt_version="$(dpkg-query -W -f='${Version}' qt6-base-dev)"
wayland_version="$(dpkg-query -W -f='${Version}' qt6-wayland-dev)"
jpeg_version="$(dpkg-query -W -f='${Version}' libjpeg62-turbo-dev)"
xkb_version="$(dpkg-query -W -f='${Version}' libxkbcommon0)"
gcc_version="$(g++ -dumpfullversion)"

# The system root: Debian 11's C library and the development files of what
# stays the system's, and of the X libraries that are linked in statically.
root_suite=bullseye
root_packages=(
  libc6-dev linux-libc-dev
  libx11-dev libx11-xcb-dev libxcb1-dev libxcb-icccm4-dev libxcb-image0-dev
  libxcb-keysyms1-dev libxcb-randr0-dev libxcb-render0-dev libxcb-render-util0-dev
  libxcb-shape0-dev libxcb-shm0-dev libxcb-sync-dev libxcb-xfixes0-dev
  libxcb-xinerama0-dev libxcb-xkb-dev libxcb-xinput-dev libxcb-cursor-dev libxcb-util-dev
  libfontconfig-dev libfreetype-dev libatspi2.0-dev libwayland-dev libwayland-bin
)
# Of these, the program takes every xcb extension library from its static
# archive: desktops have libxcb itself, not always its extensions.
static_only='libxcb-*.so'

# The configure line of Qt: Core, Gui and Widgets with the X11 platform
# plugin, accessibility over AT-SPI (D-Bus loaded when the program starts,
# not linked) and system fonts; everything the program does not use is off.
# The program decodes its pictures with libjpeg-turbo, so Qt's JPEG plugin
# goes; it paints with the CPU, so no OpenGL.
qt_configure=(
  -release -static -optimize-size -ltcg
  -nomake examples -nomake tests -nomake benchmarks
  -feature-accessibility -dbus-runtime -xcb -xkbcommon -fontconfig -system-freetype
  -no-icu -no-opengl -no-vulkan -no-zstd -no-openssl -no-glib -no-libudev
  -no-evdev -no-libinput -no-mtdev -no-tslib -no-linuxfb -no-directfb -no-eglfs -no-kms -no-gbm
  -no-feature-network -no-feature-sql -no-feature-printsupport
  -no-feature-testlib -no-feature-concurrent -no-feature-xml
  -no-feature-sessionmanager -no-feature-tabletevent -no-libjpeg -no-gif
  -no-feature-textmarkdownreader -no-feature-textmarkdownwriter
  -no-feature-textodfwriter -no-feature-pdf -no-feature-vnc
  -qt-zlib -qt-libpng -qt-pcre -qt-harfbuzz -qt-doubleconversion
)
# Qt's Wayland client: the platform plugin with the xdg-shell integration
# every current compositor speaks and the client-side decorations GNOME
# needs; no compositor, no EGL.
wayland_configure=(
  -DFEATURE_wayland_client=ON -DFEATURE_wayland_server=OFF
  -DFEATURE_wayland_egl=OFF -DFEATURE_wayland_brcm=OFF
  -DFEATURE_wayland_vulkan_server_buffer=OFF -DFEATURE_wayland_datadevice=ON
)
# Sections per function and datum, so the program's link drops what it never
# calls.
lean_flags="-ffunction-sections -fdata-sections"
# libjpeg-turbo's configure line: jpeg_configure (scripts/toolchain-cache.sh).
# libxkbcommon with its X11 part (the xcb plugin's keyboard): the keyboard
# descriptions are the system's, in the usual place.
xkb_configure=(
  -Ddefault_library=static -Denable-x11=true -Denable-wayland=false
  -Denable-docs=false -Denable-tools=false -Denable-xkbregistry=false
  -Dxkb-config-root=/usr/share/X11/xkb -Dx-locale-root=/usr/share/X11/locale
)

recipe="system root: Debian $root_suite ${root_packages[*]} (static: $static_only)
qt6-base $qt_version
qt6-wayland $wayland_version
libjpeg-turbo $jpeg_version
libxkbcommon $xkb_version
GCC $gcc_version
Qt configure: ${qt_configure[*]}
Qt Wayland configure: ${wayland_configure[*]}
libjpeg-turbo configure: ${jpeg_configure[*]}
libxkbcommon configure: ${xkb_configure[*]}
flags: $lean_flags
$(cat "$toolchain_file" "$shim_source")"
key="$(printf '%s' "$recipe" | sha256sum | cut -c1-16)"
dest="$cache/linux-x86_64-$key"
toolchain_print_key "$key" "$@"

toolchain_reuse linux-toolchain "$dest"
if [[ $(id -u) -ne 0 ]]; then
  echo "linux-toolchain: making the Debian 11 system root needs root (debootstrap); run as root" >&2
  exit 1
fi
toolchain_lock linux-toolchain "$cache" "$key" "$dest"

started=$SECONDS
# The steps done so far are stamped in the work folder; without it, the
# toolchain starts again from nothing.
work="$cache/work-$key"
if [[ ! -d "$work" ]]; then
  rm -rf "$dest"
  mkdir -p "$work"
fi
done_step() { [[ -f "$work/$1.done" ]]; }
finish_step() { touch "$work/$1.done"; }
echo "linux-toolchain: building $dest (Debian $root_suite root, Qt $qt_version, GCC $gcc_version)" >&2
echo "linux-toolchain: a first build takes about half an hour on two cores" >&2

root="$dest/sysroot"
export TESSEL_LINUX_ROOT="$dest"

# --- The system root -----------------------------------------------------------
if ! done_step root; then
  rm -rf "$root"
  mkdir -p "$dest"
  packages="${root_packages[*]}"
  debootstrap --variant=minbase --arch=amd64 --include="${packages// /,}" \
    "$root_suite" "$root" "$(debian_mirror)" >&2
  # Links that point at absolute paths would leave the root for the build
  # machine's own files.
  find "$root" -type l -lname '/*' -print0 | while IFS= read -r -d '' link; do
    target="$(readlink "$link")"
    [[ -e "$root$target" ]] && ln -sfn "$(realpath --relative-to="$(dirname "$link")" -m "$root$target")" "$link"
  done
  shopt -s nullglob
  for link in "$root"/usr/lib/x86_64-linux-gnu/$static_only; do rm -f "$link"; done
  shopt -u nullglob
  rm -rf "$root"/var/cache/apt/archives/*.deb
  mkdir -p "$dest/lib" "$dest/bin"
  cp "$toolchain_file" "$dest/toolchain.cmake"
  # The root's wayland-scanner generates code for the root's libwayland; it
  # runs with the root's own loader and libraries.
  cat >"$dest/bin/wayland-scanner" <<EOS
#!/bin/sh
root="\$(dirname "\$0")/../sysroot"
exec "\$root/lib64/ld-linux-x86-64.so.2" --library-path "\$root/lib/x86_64-linux-gnu:\$root/usr/lib/x86_64-linux-gnu" "\$root/usr/bin/wayland-scanner" "\$@"
EOS
  chmod +x "$dest/bin/wayland-scanner"
  finish_step root
fi
root_flags=(--sysroot="$root" -B"$root/usr/lib/x86_64-linux-gnu" -L"$root/usr/lib/x86_64-linux-gnu"
  -L"$root/lib/x86_64-linux-gnu" -pthread)

if ! done_step shim; then
  gcc "${root_flags[@]}" -O2 -c "$shim_source" -o "$dest/lib/glibc-compat.o"
  finish_step shim
fi

# --- Debian's sources ----------------------------------------------------------
if ! done_step sources; then
  rm -rf "$work/src"
  mkdir -p "$work/src"
  fetch_debian_sources "$work/src" "qt6-base=$qt_version" "qt6-wayland=$wayland_version" \
    "libjpeg-turbo=$jpeg_version" "libxkbcommon=$xkb_version"
  unpack_debian_sources "$work/src" qt6-base=qtbase qt6-wayland=qtwayland \
    libjpeg-turbo=libjpeg-turbo libxkbcommon=libxkbcommon
  finish_step sources
fi

# --- libjpeg-turbo and libxkbcommon: static, into the root's usr/local ----------
if ! done_step jpeg; then
  toolchain_build_jpeg "$work/src/libjpeg-turbo" "$work/build-jpeg" "$dest/toolchain.cmake" "$root" \
    -DCMAKE_INSTALL_PREFIX=/usr/local -DCMAKE_INSTALL_DEFAULT_LIBDIR=lib
  finish_step jpeg
fi

if ! done_step xkbcommon; then
  rm -rf "$work/build-xkb"
  (
    export CC=gcc CFLAGS="${root_flags[*]} -O2 $lean_flags" LDFLAGS="${root_flags[*]}"
    export PKG_CONFIG_SYSROOT_DIR="$root"
    export PKG_CONFIG_LIBDIR="$root/usr/lib/x86_64-linux-gnu/pkgconfig:$root/usr/share/pkgconfig"
    meson setup "$work/build-xkb" "$work/src/libxkbcommon" --prefix=/usr/local --libdir=lib \
      --buildtype=plain "${xkb_configure[@]}" >&2
    ninja -C "$work/build-xkb" -j"$jobs" >&2
    DESTDIR="$root" meson install -C "$work/build-xkb" --no-rebuild >&2
  )
  finish_step xkbcommon
fi

# --- Qt: static, size-lean, with Debian's host tools ---------------------------
if ! done_step qtbase; then
  toolchain_build_qt "$work/src/qtbase" "$work/build-qt" "$dest/qt" "$dest/toolchain.cmake"
  finish_step qtbase
fi

if ! done_step qtwayland; then
  if [[ ! -f "$work/build-wayland/build.ninja" ]]; then
    rm -rf "$work/build-wayland"
    cmake -S "$work/src/qtwayland" -B "$work/build-wayland" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$dest/toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$dest/qt" -DCMAKE_PREFIX_PATH="$dest/qt" \
      -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
      -DWaylandScanner_EXECUTABLE="$dest/bin/wayland-scanner" \
      -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF "${wayland_configure[@]}" \
      -DCMAKE_C_FLAGS="$lean_flags" -DCMAKE_CXX_FLAGS="$lean_flags" >&2
  fi
  cmake --build "$work/build-wayland" --parallel "$jobs" >&2
  cmake --install "$work/build-wayland" >&2
  finish_step qtwayland
fi

{
  echo "$recipe"
  echo "built in $((SECONDS - started)) s on $(nproc) cores, $(date -u +%Y-%m-%dT%H:%MZ)"
} >"$dest/recipe.txt"
touch "$dest/complete"
rm -rf "$work"
echo "linux-toolchain: built in $((SECONDS - started)) s" >&2
echo "$dest"
