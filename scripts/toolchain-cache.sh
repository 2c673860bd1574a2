# shellcheck shell=bash disable=SC2154  # jobs, lean_flags and qt_configure are the caller's
# Usage: source scripts/toolchain-cache.sh
#
# What the two toolchains (scripts/windows-toolchain.sh,
# scripts/linux-toolchain.sh) share: their cache, with one folder per recipe
# key, usable once its "complete" stamp is written and built by one caller at
# a time, and the build steps of libjpeg-turbo and Qt. The steps read the
# calling script's `jobs`, `lean_flags` and `qt_configure`.

# libjpeg-turbo's configure line, the same in both toolchains and part of
# both recipes: the classic API only, with its SIMD code (nasm).
jpeg_configure=(
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON
  -DWITH_JPEG8=OFF -DWITH_ARITH_DEC=ON -DWITH_ARITH_ENC=OFF
)

# toolchain_print_key KEY [ARGUMENT...]: with --print-key among the script's
# arguments, prints the recipe key and ends the script (nothing is built).
toolchain_print_key() {
  local key=$1 arg
  shift
  for arg in "$@"; do
    if [[ $arg == --print-key ]]; then
      echo "$key"
      exit 0
    fi
  done
}

# toolchain_reuse NAME DEST: when DEST is complete, prints it and ends the
# calling script.
toolchain_reuse() {
  if [[ -f "$2/complete" ]]; then
    echo "$1: reusing $2" >&2
    echo "$2"
    exit 0
  fi
}

# toolchain_lock NAME CACHE KEY DEST: takes the recipe's lock (file
# descriptor 9, held until the calling script ends); a caller that waited for
# another one's build then reuses it.
toolchain_lock() {
  mkdir -p "$2"
  exec 9>"$2/.lock-$3"
  flock 9
  toolchain_reuse "$1" "$4"
}

# toolchain_build_jpeg SOURCE BUILD TOOLCHAIN_FILE DESTDIR [CMAKE-ARGUMENT...]:
# a static libjpeg-turbo, built afresh in BUILD and installed (under DESTDIR
# when it is not empty) where the CMAKE-ARGUMENTs say.
toolchain_build_jpeg() {
  local source=$1 build=$2 toolchain_file=$3 destdir=$4
  shift 4
  rm -rf "$build"
  cmake -S "$source" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG $lean_flags" \
    "$@" "${jpeg_configure[@]}" >&2
  cmake --build "$build" -j"$jobs" >&2
  DESTDIR="$destdir" cmake --install "$build" >&2
}

# toolchain_build_qt SOURCE BUILD PREFIX TOOLCHAIN_FILE: qtbase configured
# with `qt_configure` and Debian's Qt host tools (unless BUILD was configured
# already by a run that stopped part-way), built, and installed into PREFIX.
toolchain_build_qt() {
  local source=$1 build=$2 prefix=$3 toolchain_file=$4
  if [[ ! -f "$build/build.ninja" ]]; then
    rm -rf "$build"
    mkdir -p "$build"
    (cd "$build" && "$source/configure" -prefix "$prefix" "${qt_configure[@]}" \
      -qt-host-path /usr -- -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" \
      -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
      -DCMAKE_C_FLAGS="$lean_flags" -DCMAKE_CXX_FLAGS="$lean_flags") >&2
  fi
  cmake --build "$build" --parallel "$jobs" >&2
  cmake --install "$build" >&2
}
