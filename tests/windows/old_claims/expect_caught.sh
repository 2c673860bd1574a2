#!/usr/bin/env bash
# Usage: expect_caught.sh OS_VERSION_CHECK old_claims.exe OBJDUMP
#
# The version check on a program that claims too much: each false claim is
# reported, and the check fails.
set -uo pipefail

# shellcheck source=tests/windows/expect_fail_lines.sh
source "$(dirname "${BASH_SOURCE[0]}")/../expect_fail_lines.sh"
expect_fail_lines "$1" "$2" "$3" -- \
  "imports need: Windows 10 (user32.dll SetProcessDpiAwarenessContext)" \
  "FAIL  manifest claims no Windows older than the imports need: manifest claims Windows 7" \
  "FAIL  manifest lists Windows 10" \
  "FAIL  PE header names Windows 10 or later"
