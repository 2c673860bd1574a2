#!/usr/bin/env bash
# A long fuzzing run on demand: builds the fuzz targets as scripts/fuzz-short.sh
# does and runs each one for FUZZ_RUNS inputs (or FUZZ_SECONDS seconds),
# growing a corpus of its own that later runs go on from. Corpus and findings
# stay in the build folder, never in the repository:
#   <build>/fuzz-long/<target>/corpus     the seeds and what the runs added
#   <build>/fuzz-long/<target>/findings   crash-, leak-, timeout-, oom- inputs
#   <build>/fuzz-long/<target>/last.log   libFuzzer's output of the last run
# Prints per target: runs, speed (exec/s), edges covered, findings. Exits
# non-zero when a target had a finding. Ctrl-C (SIGINT to the target) ends the
# target running with its figures so far and skips the rest.
#   FUZZ_RUNS       inputs per target (default 1000000)
#   FUZZ_SECONDS    seconds per target instead of a number of inputs
#   FUZZ_TARGETS    the targets to run (default: all)
#   FUZZ_BUILD_DIR  build folder (default <repo>/build-fuzz)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/fuzz-common.sh
source "$root/scripts/fuzz-common.sh"
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
if [[ -n "${FUZZ_SECONDS:-}" ]]; then
  limit=(-max_total_time="$FUZZ_SECONDS")
else
  limit=(-runs="${FUZZ_RUNS:-1000000}")
fi

fuzz_build "$root" "$build"

summaries=()
failed=()
while read -r name corpus; do
  [[ -n "$name" ]] || continue
  if [[ -n "${FUZZ_TARGETS:-}" && " $FUZZ_TARGETS " != *" $name "* ]]; then continue; fi
  dir="$build/fuzz-long/$name"
  # shellcheck disable=SC2086  # the seed folders, one word each
  fuzz_seed "$dir/corpus" $corpus
  mkdir -p "$dir/findings"
  before=$(find "$dir/findings" -type f | wc -l)
  echo "== $name: ${limit[*]} ($(find "$dir/corpus" -type f | wc -l) inputs in its corpus)"
  status=0
  "$build/fuzz/$name" "${limit[@]}" -rss_limit_mb=512 -timeout="$FUZZ_TIMEOUT" -print_final_stats=1 \
    -artifact_prefix="$dir/findings/" "$dir/corpus" >"$dir/last.log" 2>&1 || status=$?
  findings=$(($(find "$dir/findings" -type f | wc -l) - before))
  if ((status == 72)); then  # libFuzzer's exit code when interrupted
    summaries+=("$(fuzz_summary "$name" "$dir/last.log" "$findings") (interrupted)")
    echo "${summaries[-1]}"
    break
  fi
  ((status != 0 && findings == 0)) && findings=1  # stopped without writing its input
  ((findings)) && failed+=("$name")
  summaries+=("$(fuzz_summary "$name" "$dir/last.log" "$findings")")
  echo "${summaries[-1]}"
done <"$build/fuzz/fuzz_targets.txt"

echo "fuzz-long: $(date -u +%Y-%m-%d), corpora and findings in $build/fuzz-long/"
printf 'fuzz-long: %s\n' "${summaries[@]}"
if ((${#failed[@]})); then
  echo "fuzz-long: findings in: ${failed[*]} (see $build/fuzz-long/<target>/findings/)" >&2
  exit 1
fi
