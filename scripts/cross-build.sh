# shellcheck shell=bash
# What scripts/build-linux.sh and scripts/build-windows.sh share (sourced):
# the repository, the packages, the cached toolchain and the CMake build
# against it. Everything but the program's path goes to stderr, so that the
# program's path is the build script's last line on stdout.
#
#   cross_toolchain NAME PACKAGE...   installs what is missing of PACKAGEs and
#                                     sets `toolchain` to the folder that
#                                     scripts/NAME-toolchain.sh prints last
#                                     (built once per recipe, then reused)
#   cross_build NAME BUILD_DIR PROGRAM TARGET [CMAKE_ARGUMENT...]
#                                     configures BUILD_DIR with Ninja,
#                                     cmake/toolchains/NAME-x86_64.cmake,
#                                     MinSizeRel and Debian's Qt host tools,
#                                     builds TARGET (empty: everything), and
#                                     prints "build-NAME: SIZE bytes,
#                                     toolchain DIR" to stderr and the path of
#                                     PROGRAM (relative to BUILD_DIR) to stdout

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/deps.sh
source "$repo/scripts/deps.sh"

cross_toolchain() {
  local name=$1
  shift
  ensure_packages "$@" >&2
  toolchain="$("$repo/scripts/$name-toolchain.sh" | tail -n 1)"
}

cross_build() {
  local name=$1 build=$2 program="$2/$3" target=$4
  shift 4
  cmake -S "$repo" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchains/$name-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    "$@" >&2
  cmake --build "$build" -j"$(nproc)" ${target:+--target "$target"} >&2
  echo "build-$name: $(stat -c %s "$program") bytes, toolchain $toolchain" >&2
  echo "$program"
}
