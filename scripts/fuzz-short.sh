#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each one for
# a short while over a copy of its seed corpus. Exits non-zero if any target
# crashes, leaks, times out or runs out of memory; the input that did it is
# kept in build-fuzz/artifacts/.
#   FUZZ_SECONDS   seconds per target (default 30)
#   FUZZ_BUILD_DIR build folder (default <repo>/build-fuzz)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-30}

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSEL_BUILD_FUZZ=ON -DTESSEL_BUILD_TESTS=OFF -DTESSEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzzers -j"$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"

failed=()
targets=0
while read -r name corpus; do
  [[ -n "$name" ]] || continue
  targets=$((targets + 1))
  mkdir -p "$work/$name"
  if [[ -n "${corpus:-}" && -d "$corpus" ]]; then cp -R "$corpus/." "$work/$name/"; fi
  echo "== $name: ${seconds}s"
  if ! "$build/fuzz/$name" -max_total_time="$seconds" -rss_limit_mb=512 -timeout=5 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" "$work/$name"; then
    failed+=("$name")
  fi
done <"$build/fuzz/fuzz_targets.txt"

if ((targets == 0)); then
  echo "fuzz-short: no fuzz targets in $build/fuzz/fuzz_targets.txt" >&2
  exit 1
fi
if ((${#failed[@]})); then
  echo "fuzz-short: FAILED: ${failed[*]} (inputs in $build/artifacts/)" >&2
  exit 1
fi
echo "fuzz-short: all targets ran ${seconds}s without a finding"
