#!/usr/bin/env bash
# Usage: exe_test.sh TesselCD.exe OBJDUMP
#
# The Windows program as it goes on the disc: a 64-bit GUI program whose
# import table names only DLLs that every Windows has (no C++ runtime, no
# Qt, no thread library beside it), with its icon, version information and
# manifest (run as the user, common controls 6, per-monitor DPI awareness).
set -uo pipefail

exe=$1
objdump=$2
# shellcheck source=tests/windows/check_lines.sh
source "$(dirname "${BASH_SOURCE[0]}")/check_lines.sh"

headers=$("$objdump" -p "$exe") || { echo "FAIL  $exe is not a readable PE file"; exit 1; }

# DLLs that ship with Windows itself (lower case).
system_dlls=" advapi32.dll authz.dll bcrypt.dll comctl32.dll comdlg32.dll crypt32.dll
  d2d1.dll d3d11.dll d3d12.dll d3d9.dll dwmapi.dll dwrite.dll dxgi.dll gdi32.dll
  imm32.dll kernel32.dll mpr.dll msvcrt.dll netapi32.dll ntdll.dll ole32.dll
  oleaut32.dll setupapi.dll shcore.dll shell32.dll shlwapi.dll user32.dll
  userenv.dll uxtheme.dll version.dll winmm.dll ws2_32.dll wtsapi32.dll"
system_dlls=" $(tr -s '[:space:]' ' ' <<<"$system_dlls") "
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u)
foreign=()
for dll in $imports; do
  [[ "$dll" == api-ms-win-* || "$system_dlls" == *" $dll "* ]] || foreign+=("$dll")
done
echo "imports: $(tr '\n' ' ' <<<"$imports")"
check "imports only Windows' own DLLs" $((${#foreign[@]} > 0)) "${foreign[*]:-}"
check "imports at all (a PE import table was read)" $([[ -n "$imports" ]]; echo $?)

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
