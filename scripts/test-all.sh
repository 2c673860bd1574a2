#!/usr/bin/env bash
# Usage: scripts/test-all.sh   (the whole check: the Windows program, the
#                              disc's Linux program, build, tests, the disc on
#                              clean systems, the Windows program under Wine,
#                              fuzzing, benchmarks)
#
# Stops at the first failing stage with a non-zero exit.
#   BUILD_DIR     build folder (default build/)
#   FUZZ_SECONDS  seconds per fuzz target (default 20)
#   CTEST_ARGS    extra ctest arguments, e.g. "-R jpeg" or "-E e2e"
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$repo/build}"
export FUZZ_SECONDS="${FUZZ_SECONDS:-20}"
# shellcheck source=scripts/deps.sh
source "$repo/scripts/deps.sh"

stage_name="start"
stage() {
  stage_name="$*"
  printf '\n==== %s ====  (%ds)\n' "$stage_name" "$SECONDS"
}
report() {
  local status=$?
  ((status == 0)) || echo "test-all: FAILED (exit $status) in stage: $stage_name" >&2
}
trap report EXIT

# Runs one of the project's helper scripts; a missing one fails the run.
run_script() {
  local script="$repo/scripts/$1"
  [[ -f "$script" ]] || { echo "test-all: scripts/$1 is missing" >&2; return 1; }
  bash "$script"
}

stage "Packages"
# shellcheck disable=SC2086  # word splitting of the package lists is intended
ensure_packages $BUILD_PACKAGES $RUN_PACKAGES $HEADLESS_PACKAGES $TEST_PACKAGES \
  $WINDOWS_PACKAGES $WINE_TEST_PACKAGES $LINUX_PACKAGES

stage "The Windows program (the toolchain is built once per recipe, then reused)"
windows_exe="$(BUILD_DIR="$build" "$repo/scripts/build-windows.sh" | tail -n 1)"
echo "Windows program: $windows_exe ($(stat -c %s "$windows_exe") bytes)"

stage "The disc's Linux program (the toolchain is built once per recipe, then reused)"
linux_program="$(BUILD_DIR="$build" "$repo/scripts/build-linux.sh" | tail -n 1)"
echo "Linux program: $linux_program ($(stat -c %s "$linux_program") bytes)"

stage "Configure $build"
# This command installs every tool the checks use (stage "Packages"), so
# from here on a check whose tool is missing fails instead of leaving itself
# out: CMake leaves no test out, the end-to-end scripts and iso_test run
# every case. (The two programs' own builds above are not concerned.)
export TESSEL_REQUIRE_TOOLS=1
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSEL_BUILD_TESTS=ON -DTESSEL_BUILD_BENCH=ON -DTESSEL_WINDOWS_EXE="$windows_exe" \
  -DTESSEL_LINUX_PROGRAM="$linux_program"

stage "Build"
cmake --build "$build" -j"$(nproc)"
# Not part of the default build, but it must keep compiling.
cmake --build "$build" -j"$(nproc)" --target make_demo_content

stage "Tests"
# A test that hangs (a modal dialog nobody closes) fails after five minutes
# instead of holding up the whole run.
# shellcheck disable=SC2086  # CTEST_ARGS is a list of words
ctest --test-dir "$build" --output-on-failure --no-tests=error --timeout 300 ${CTEST_ARGS:-}

stage "Unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
# A second build of its own; the end-to-end and image tests run once, above.
sanitize="$build/sanitize"
cmake -S "$repo" -B "$sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSEL_BUILD_TESTS=ON -DTESSEL_BUILD_BENCH=OFF -DTESSEL_SANITIZE=ON
cmake --build "$sanitize" -j"$(nproc)"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir "$sanitize" --output-on-failure --no-tests=error --timeout 300 -E '^(e2e_|iso_test|master_test|publisher_steps_test)'

stage "The disc image on clean Debian 13, 12 and 11 systems"
BUILD_DIR="$build" run_script check-clean-systems.sh

stage "The Windows back end's unit tests and the program's file, under Wine"
ctest --test-dir "$build/windows" --output-on-failure --no-tests=error --timeout 300

stage "The Windows program under Wine, started from the disc image"
cmake --build "$build" --target iso
"$repo/scripts/check-wine.sh" "$windows_exe" "$build/TesselCD-demo.iso" "$build/wine-check"

stage "Fuzzing (${FUZZ_SECONDS}s per target)"
run_script fuzz-short.sh

stage "Benchmarks"
cmake --build "$build" -j"$(nproc)" --target benchmarks
shopt -s nullglob
benches=("$build"/bench/*_bench)
shopt -u nullglob
((${#benches[@]} > 0)) || { echo "test-all: no benchmarks in $build/bench" >&2; exit 1; }
for bench in "${benches[@]}"; do
  [[ -x "$bench" && -f "$bench" ]] || continue
  echo "---- $(basename "$bench")"
  "$bench" --benchmark_min_time=0.05
done

stage "All stages passed"
