#!/usr/bin/env bash
# Usage: exe_test.sh TesselCD.exe OBJDUMP
#
# The Windows program as it goes on the disc: a 64-bit GUI program that
# imports only DLLs of Windows (no C++ runtime, no Qt, no thread library
# beside it), none of them from the program's folder (the import table holds
# only DLLs that Windows keeps to the system folder; the rest are imported
# delayed), with its icon, version information and manifest (run as the
# user, common controls 6, per-monitor DPI awareness).
set -uo pipefail

exe=$1
objdump=$2
# shellcheck source=tests/windows/check_lines.sh
source "$(dirname "${BASH_SOURCE[0]}")/check_lines.sh"

headers=$("$objdump" -p "$exe") || { echo "FAIL  $exe is not a readable PE file"; exit 1; }

# What the program imports, "KIND DLL FUNCTION" a line: KIND "import" (the
# import table: loaded with the program, searched for before its first line
# runs) or "delayed" (loaded on first use, after the entry point has limited
# the search to the system folder).
here=$(dirname "${BASH_SOURCE[0]}")
listing=$(perl "$here/pe_imports.pl" "$exe") || { echo "FAIL  $exe: the imports cannot be read"; exit 1; }
list_of() { grep -v '^#' "$1" | awk 'NF { print tolower($1) }' | sort -u; }
known=" $(list_of "$here/known_dlls.txt" | tr '\n' ' ') "
delayable=" $(list_of "$here/../../src/app/delayed_dlls.txt" | tr '\n' ' ') "
imports=$(awk '$1 == "import" { print $2 }' <<<"$listing" | sort -u)
delayed=$(awk '$1 == "delayed" { print $2 }' <<<"$listing" | sort -u)
echo "imports: $(tr '\n' ' ' <<<"$imports")"
echo "delayed: $(tr '\n' ' ' <<<"$delayed")"
check "imports at all (a PE import table was read)" $([[ -n "$imports" ]]; echo $?)
# The import table holds only DLLs that Windows takes from the system folder
# whatever lies beside the program: its known DLLs and its API sets. A DLL
# new to the program fails here until it has been looked at: one that
# every Windows 10 and 11 has goes into src/app/delayed_dlls.txt.
unknown=()
for dll in $imports; do
  [[ "$dll" == api-ms-win-* || "$known" == *" $dll "* ]] || unknown+=("$dll")
done
check "import table: only known DLLs and API sets of Windows (tests/windows/known_dlls.txt)" \
  $((${#unknown[@]} > 0)) "${unknown[*]:-} (import it delayed: src/app/delayed_dlls.txt)"
unlisted=()
for dll in $delayed; do
  [[ "$delayable" == *" $dll "* ]] || unlisted+=("$dll")
done
check "delayed imports: only the DLLs of src/app/delayed_dlls.txt" $((${#unlisted[@]} > 0)) "${unlisted[*]:-}"
# What is to be delayed is never in the import table as well (a library
# linked by its full path instead of -lNAME would bring it back).
both=()
for dll in $imports; do
  [[ "$delayable" == *" $dll "* ]] && both+=("$dll")
done
check "no DLL of src/app/delayed_dlls.txt in the import table" $((${#both[@]} > 0)) "${both[*]:-}"
[[ -n $delayed ]] && grep -qx 'import kernel32.dll SetDefaultDllDirectories' <<<"$listing"
check "delayed imports, and the entry point's SetDefaultDllDirectories before them" $?

grep -q 'Magic[[:space:]]*020b' <<<"$headers"
check "64-bit program (PE32+)" $?
grep -q 'Subsystem[[:space:]]*00000002' <<<"$headers"
check "GUI subsystem" $?

# The resources: the manifest is stored as its own bytes, the version
# strings as UTF-16, the icon as RT_ICON and RT_GROUP_ICON entries.
contains() { LC_ALL=C grep -Fqa -- "$1" "$exe"; }
# An ASCII text as UTF-16LE, as a grep -P pattern (each character, then a
# zero byte).
contains_utf16() {
  LC_ALL=C grep -Pqa -- "$(perl -e 'print map { quotemeta($_) . "\\x00" } split //, $ARGV[0]' "$1")" "$exe"
}
contains 'level="asInvoker"'
check "manifest: runs as the user who starts it" $?
contains 'Microsoft.Windows.Common-Controls'
check "manifest: common controls 6" $?
contains 'PerMonitorV2'
check "manifest: per-monitor DPI awareness" $?
contains_utf16 'FileDescription'
check "version information: file description" $?
contains_utf16 'Tessel Interactive CD'
check "version information: product name" $?
contains_utf16 'TesselCD.exe'
check "version information: original file name" $?
resources=$("${objdump%objdump}windres" -i "$exe" -O rc 2>/dev/null | grep -E '^[0-9]+ ')
grep -q '^1 14 /\* RT_GROUP_ICON' <<<"$resources" && grep -q ' 3 /\* RT_ICON' <<<"$resources"
check "program icon (the first icon group, with its pictures)" $?
grep -q '^1 VERSIONINFO' <<<"$resources"
check "version information resource" $?
grep -q '^1 24' <<<"$resources"
check "manifest resource" $?

echo "size: $(stat -c %s "$exe") bytes"
((fails == 0)) || { echo "$fails check(s) failed"; exit 1; }
