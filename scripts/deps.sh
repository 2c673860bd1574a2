# shellcheck shell=bash disable=SC2034  # the package sets are used by the scripts that source this
# Usage: source scripts/deps.sh; ensure_packages $BUILD_PACKAGES $RUN_PACKAGES
#
# Debian 12 package sets of the project and a check that installs what is
# missing (as root) or says exactly what to install (otherwise).

# Compiler, CMake, Qt 6 Widgets and libjpeg-turbo; Qt's Wayland plugin and
# patchelf for the disc's self-contained program; shapelib, with which the
# publisher's tools read the disc's GIS layers; FreeXL and mdbtools' libmdb,
# with which they read the field-data tables' Excel workbooks and Access
# databases.
BUILD_PACKAGES="cmake g++ make qt6-base-dev qt6-base-dev-tools libgl-dev libjpeg62-turbo-dev pkg-config qt6-wayland patchelf libshp-dev libfreexl-dev mdbtools-dev"
# What the program hands documents and addresses to, and a font for its text.
RUN_PACKAGES="xdg-utils fonts-dejavu-core fonts-liberation2"
# A virtual X server, a window manager and the tools to find, close and
# photograph windows on it.
HEADLESS_PACKAGES="xvfb xdotool x11-utils openbox imagemagick wmctrl"
# Tests, benchmarks, fuzzing (clang with its sanitizer runtime, and LLVM's
# llvm-symbolizer, which names the functions in sanitizer and fuzzer reports;
# dpkg-dev and Ninja for the instrumented libjpeg-turbo built from Debian's
# source by scripts/fuzz-libjpeg.sh),
# xorriso for the disc image, osslsigncode and openssl for the master's
# Authenticode signature,
# debootstrap for the clean systems the disc is tried on, and the X libraries
# of the start-up benchmark's watcher; the accessibility bus in a private
# D-Bus session and Python's AT-SPI client, which the accessibility test
# reads the program with; Weston, whose headless back end the Wayland-only
# start runs on; Chromium and Firefox ESR, headless, for the disc's start
# page; strace, which watches what the disc's Linux program opens beside
# itself; Python's xlwt, with which tools/table-fixtures/make_workbooks.py
# writes the test workbooks (and the workbook test its 60,000-row sheet).
TEST_PACKAGES="libgtest-dev libbenchmark-dev libx11-dev libxdamage-dev clang libclang-rt-14-dev llvm dpkg-dev ninja-build xorriso osslsigncode openssl debootstrap
  at-spi2-core python3-pyatspi gir1.2-atspi-2.0 dbus-x11 dbus-daemon weston chromium firefox-esr strace python3-xlwt"
# The start page's browser test drives Chromium from Node with packages from
# npm's registry: Debian's nodejs and npm only where no node or npm is found,
# so a newer Node installed from elsewhere is left as it is.
command -v node >/dev/null 2>&1 || TEST_PACKAGES+=" nodejs"
command -v npm >/dev/null 2>&1 || TEST_PACKAGES+=" npm"
# The Windows program (scripts/build-windows.sh): mingw-w64 with POSIX
# threads; Debian's Qt host tools and the sources of qt6-base and
# libjpeg-turbo (fetched with apt-get source, unpacked by dpkg-source);
# nasm for libjpeg-turbo's SIMD code; Ninja; GoogleTest's source for the
# Windows unit tests, which run under Wine.
WINDOWS_PACKAGES="cmake g++-mingw-w64-x86-64-posix qt6-base-dev qt6-base-dev-tools libjpeg62-turbo-dev dpkg-dev nasm ninja-build googletest wine wine64"
# The Windows program under Wine: a private X server with a window manager,
# the tools that find, press and photograph its windows, and an OCR engine
# that reads the captions back.
WINE_TEST_PACKAGES="wine wine64 xvfb openbox xdotool x11-utils imagemagick tesseract-ocr tesseract-ocr-eng xorriso"
# The disc's Linux program (scripts/build-linux.sh): debootstrap for its
# Debian 11 root; Debian's Qt host tools, Wayland's among them, whose
# versions pick the sources of qt6-base, qt6-wayland, libjpeg-turbo and
# libxkbcommon (apt-get source, dpkg-source); nasm, Ninja, Meson and bison
# to build them.
LINUX_PACKAGES="cmake g++ pkg-config debootstrap qt6-base-dev qt6-base-dev-tools qt6-wayland-dev libjpeg62-turbo-dev
  libxkbcommon0 dpkg-dev nasm ninja-build meson bison binutils"

# True when the package is installed (not merely known or half-removed).
package_installed() {
  [[ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)" == "install ok installed" ]]
}

# ensure_packages PKG...: installs the missing ones when running as root;
# otherwise prints the command to run and exits 1.
ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    package_installed "$pkg" || missing+=("$pkg")
  done
  ((${#missing[@]} == 0)) && return 0

  if [[ $(id -u) -eq 0 ]]; then
    echo "Installing missing packages: ${missing[*]}"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  else
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Install them with:" >&2
    echo "  sudo apt-get update && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
}
