# shellcheck shell=bash
# Usage: source scripts/fuzz-common.sh
#
# What the short and the long fuzz runs (scripts/fuzz-short.sh,
# scripts/fuzz-long.sh) share: the build of the targets against the
# instrumented libjpeg-turbo and FreeXL (scripts/fuzz-libjpeg.sh,
# scripts/fuzz-freexl.sh), the seed folders of
# each target, and the summary of a libFuzzer run read from its output.

# fuzz_build ROOT BUILD: configures and builds the fuzz targets in BUILD.
fuzz_build() {
  local root=$1 build=$2 jpeg_prefix freexl_prefix
  jpeg_prefix=$("$root/scripts/fuzz-libjpeg.sh")
  freexl_prefix=$("$root/scripts/fuzz-freexl.sh")
  cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESSEL_BUILD_FUZZ=ON -DTESSEL_BUILD_TESTS=OFF -DTESSEL_BUILD_BENCH=OFF \
    -DTESSEL_FUZZ_JPEG_PREFIX="$jpeg_prefix" -DTESSEL_FUZZ_FREEXL_PREFIX="$freexl_prefix" >/dev/null
  cmake --build "$build" --target fuzzers -j2
  # The JPEG targets must decode with the instrumented copy, not the system's.
  local name
  for name in jpeg_fuzz picture_fuzz; do
    if ldd "$build/fuzz/$name" | grep -q 'libjpeg\.so'; then
      echo "fuzz: $name links the system's libjpeg.so, not the instrumented static copy" >&2
      return 1
    fi
  done
  if ldd "$build/fuzz/workbook_fuzz" | grep -q 'libfreexl\.so'; then
    echo "fuzz: workbook_fuzz links the system's libfreexl.so, not the instrumented static copy" >&2
    return 1
  fi
}

# fuzz_seed DEST FOLDER...: copies the files of the seed FOLDERs (not their
# subfolders) into DEST.
fuzz_seed() {
  local dest=$1 folder
  shift
  mkdir -p "$dest"
  for folder in "$@"; do
    [[ -d "$folder" ]] && find "$folder" -maxdepth 1 -type f -exec cp {} "$dest/" \;
  done
  return 0
}

# fuzz_summary NAME LOG FINDINGS: one line of the run's figures from
# libFuzzer's output in LOG (run with -print_final_stats=1).
fuzz_summary() {
  local name=$1 log=$2 findings=$3 runs speed edges
  runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log" | tail -n 1)
  speed=$(sed -nE 's/^stat::average_exec_per_sec: *([0-9]+).*/\1/p' "$log" | tail -n 1)
  edges=$(fuzz_edges "$log")
  printf '%-18s runs %9s  %6s exec/s  edges %6s  findings %s\n' \
    "$name" "${runs:-?}" "${speed:-?}" "${edges:-?}" "$findings"
}

# fuzz_edges LOG: the last edge count (libFuzzer's "cov:") in LOG.
fuzz_edges() {
  grep -oE ' cov: [0-9]+' "$1" | tail -n 1 | grep -oE '[0-9]+' || true
}

# Seconds one input may take before libFuzzer reports a time-out. The decoder
# bounds its work (JpegLimits: the pixels, the scans and the samples they
# decode together), and within those bounds the heaviest inputs take about
# 3 s of CPU with the instrumented, sanitized library, more on a machine busy
# with other builds; a time-out here means a hang, not a slow but bounded
# decode.
FUZZ_TIMEOUT=${FUZZ_TIMEOUT:-25}
