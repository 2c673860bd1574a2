#!/usr/bin/env bash
# Usage: imports_caught.sh EXE_TEST plain_imports.exe OBJDUMP
#
# The program check (exe_test.sh) on a program that imports version.dll in
# its import table, where the loader searches the program's folder for it
# before the program runs: the import is reported, and the check fails.
set -uo pipefail

# shellcheck source=tests/windows/expect_fail_lines.sh
source "$(dirname "${BASH_SOURCE[0]}")/expect_fail_lines.sh"
expect_fail_lines "$1" "$2" "$3" -- \
  "FAIL  import table: only known DLLs and API sets of Windows (tests/windows/known_dlls.txt): version.dll" \
  "FAIL  no DLL of src/app/delayed_dlls.txt in the import table: version.dll" \
  "FAIL  delayed imports, and the entry point's SetDefaultDllDirectories before them"
