#!/usr/bin/env bash
# Usage: expect_caught.sh OS_VERSION_CHECK old_claims.exe OBJDUMP
#
# The version check on a program that claims too much: each false claim is
# reported, and the check fails.
set -uo pipefail

out=$("$1" "$2" "$3")
status=$?
echo "$out"
fails=0
for expected in \
  "imports need: Windows 10 (user32.dll SetProcessDpiAwarenessContext)" \
  "FAIL  manifest claims no Windows older than the imports need: manifest claims Windows 7" \
  "FAIL  manifest lists Windows 10" \
  "FAIL  PE header names Windows 10 or later"; do
  grep -qF -- "$expected" <<<"$out" || { echo "MISSING  $expected"; fails=$((fails + 1)); }
done
((status != 0)) || { echo "MISSING  a failing exit status"; fails=$((fails + 1)); }
((fails == 0))
