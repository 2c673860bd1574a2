#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ (the JPEG ones with
# the instrumented libjpeg-turbo of scripts/fuzz-libjpeg.sh) and runs each one
# for a short while over a copy of its seed folders. Prints the runs, speed
# and edges covered per target. Exits non-zero if any target crashes, leaks,
# times out or runs out of memory (the input that did it is kept in
# build-fuzz/artifacts/), or if jpeg_fuzz covers fewer edges than it can only
# with the library's instrumentation linked in.
#   FUZZ_SECONDS   seconds per target (default 30)
#   FUZZ_BUILD_DIR build folder (default <repo>/build-fuzz)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/fuzz-common.sh
source "$root/scripts/fuzz-common.sh"
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-30}
# Our wrapper alone is about 136 edges; the library's decoder adds thousands.
min_jpeg_edges=1360

fuzz_build "$root" "$build"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"

failed=()
summaries=()
targets=0
while read -r name corpus; do
  [[ -n "$name" ]] || continue
  targets=$((targets + 1))
  # shellcheck disable=SC2086  # the seed folders, one word each
  fuzz_seed "$work/$name" $corpus
  echo "== $name: ${seconds}s"
  finding=0
  "$build/fuzz/$name" -max_total_time="$seconds" -rss_limit_mb=512 -timeout="$FUZZ_TIMEOUT" \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" "$work/$name" \
    2>&1 | tee "$work/$name.log" || finding=1
  ((finding)) && failed+=("$name")
  summaries+=("$(fuzz_summary "$name" "$work/$name.log" "$finding")")
  if [[ $name == jpeg_fuzz ]]; then
    edges=$(fuzz_edges "$work/$name.log")
    if ((${edges:-0} < min_jpeg_edges)); then
      echo "fuzz-short: jpeg_fuzz covered ${edges:-no} edges, fewer than $min_jpeg_edges:" \
        "is the instrumented libjpeg-turbo linked?" >&2
      failed+=("$name(edges)")
    fi
  fi
done <"$build/fuzz/fuzz_targets.txt"

if ((targets == 0)); then
  echo "fuzz-short: no fuzz targets in $build/fuzz/fuzz_targets.txt" >&2
  exit 1
fi
printf 'fuzz-short: %s\n' "${summaries[@]}"
if ((${#failed[@]})); then
  echo "fuzz-short: FAILED: ${failed[*]} (inputs in $build/artifacts/)" >&2
  exit 1
fi
echo "fuzz-short: all targets ran ${seconds}s without a finding"
