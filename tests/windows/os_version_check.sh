#!/usr/bin/env bash
# Usage: os_version_check.sh PROGRAM.exe OBJDUMP
#
# The Windows versions a program claims against those it starts on: the
# least version its imports need (the newest DLL or function it imports by
# name, from the table below) must be the least one its manifest lists as
# supported and the one its PE header names, and the manifest must list that
# version, so Windows does not run it as an older one. One line per check,
# PASS or FAIL; exit 1 when any failed.
set -uo pipefail

exe=$1
objdump=$2
# shellcheck source=tests/windows/check_lines.sh
source "$(dirname "${BASH_SOURCE[0]}")/check_lines.sh"

# Versions as major*10+minor: 60 Vista, 61 7, 62 8, 63 8.1, 100 10 and 11.
version_name() {
  case $1 in
    60) echo "Windows Vista" ;; 61) echo "Windows 7" ;; 62) echo "Windows 8" ;;
    63) echo "Windows 8.1" ;; 100) echo "Windows 10" ;; *) echo "Windows ?($1)" ;;
  esac
}
# The manifest's supportedOS Ids; 10 and 11 share one.
declare -A guid_version=(
  [e2011457-1546-43c5-a5fe-008deee3d3f0]=60
  [35138b9a-5d96-4fbd-8e2d-a2440225f93a]=61
  [4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38]=62
  [1f676c76-80e1-4239-95bb-83d0f6d0da78]=63
  [8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a]=100
)
# What is newer than Windows 7 among the DLLs and functions that programs
# built with Qt 6 import ("dll *": the DLL itself), with the version that
# brought it (Microsoft's "minimum supported client").
needs_table="
api-ms-win-core-synch-l1-2-0.dll * 62
api-ms-win-core-winrt-l1-1-0.dll * 62
api-ms-win-core-winrt-string-l1-1-0.dll * 62
kernel32.dll GetSystemTimePreciseAsFileTime 62
kernel32.dll CreateFile2 62
user32.dll GetPointerInfo 62
user32.dll GetPointerType 62
user32.dll GetPointerFrameTouchInfo 62
user32.dll GetPointerFrameTouchInfoHistory 62
user32.dll GetPointerPenInfo 62
user32.dll GetPointerPenInfoHistory 62
user32.dll SkipPointerFrameMessages 62
user32.dll GetDisplayAutoRotationPreferences 62
user32.dll SetDisplayAutoRotationPreferences 62
shcore.dll * 63
dxgi.dll CreateDXGIFactory2 63
user32.dll SetProcessDpiAwarenessContext 100
user32.dll SetThreadDpiAwarenessContext 100
user32.dll GetThreadDpiAwarenessContext 100
user32.dll GetWindowDpiAwarenessContext 100
user32.dll GetAwarenessFromDpiAwarenessContext 100
user32.dll AreDpiAwarenessContextsEqual 100
user32.dll AdjustWindowRectExForDpi 100
user32.dll GetSystemMetricsForDpi 100
user32.dll SystemParametersInfoForDpi 100
user32.dll GetDpiForWindow 100
user32.dll GetDpiForSystem 100
user32.dll EnableNonClientDpiScaling 100
"

headers=$("$objdump" -p "$exe") || { echo "FAIL  $exe is not a readable PE file"; exit 1; }

# The imports by name, one "dll function" a line, the DLL in lower case:
# those of the import table and the delayed ones alike.
imports=$(perl "$(dirname "${BASH_SOURCE[0]}")/pe_imports.pl" "$exe" | awk '{ print $2, $3 }')
needed=61 because="nothing newer than Windows 7"
while read -r dll function version; do
  [[ -n "$dll" ]] || continue
  if [[ "$function" == "*" ]]; then
    grep -q "^$dll " <<<"$imports" || continue
  else
    grep -qx "$dll $function" <<<"$imports" || continue
  fi
  if ((version > needed)); then
    needed=$version because=$dll
    [[ "$function" == "*" ]] || because+=" $function"
  fi
done <<<"$needs_table"
echo "imports need: $(version_name "$needed") ($because)"

# The manifest as stored in the program, comments left out.
manifest=$(LC_ALL=C perl -0777 -ne 'print $1 if /(<\?xml[^\0]*?<\/assembly>)/' -- "$exe" |
  perl -0777 -pe 's/<!--.*?-->//gs')
[[ -n "$manifest" ]]; status=$?
check "manifest found in the program" $status
claimed=()
for guid in $(grep -oiE 'supportedOS[[:space:]]+Id="\{[0-9a-f-]+\}"' <<<"$manifest" |
  grep -oiE '[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}' | tr 'A-F' 'a-f'); do
  claimed+=("${guid_version[$guid]:-0}")
done
lowest=999 highest=0 names=()
for version in "${claimed[@]}"; do
  ((version < lowest)) && lowest=$version
  ((version > highest)) && highest=$version
  names+=("$(version_name "$version")")
done
(IFS=,; echo "manifest supports: ${names[*]:-nothing}" | sed 's/,/, /g')
((${#claimed[@]} > 0)) && ((lowest >= needed)); status=$?
check "manifest claims no Windows older than the imports need" $status \
  "manifest claims $(version_name "$lowest"), the imports need $(version_name "$needed") ($because)"
((highest >= needed)); status=$?
check "manifest lists $(version_name "$needed")" $status "without it Windows runs the program as an older version"

# The PE header's least Windows and subsystem versions (major.minor).
header_version() {  # header_version FIELD-PREFIX
  local major minor
  major=$(awk -v f="Major${1}Version" '$1 == f { print $2 }' <<<"$headers")
  minor=$(awk -v f="Minor${1}Version" '$1 == f { print $2 }' <<<"$headers")
  echo $((major * 10 + minor))
}
os=$(header_version OSystem) subsystem=$(header_version Subsystem)
echo "PE header: operating system $((os / 10)).$((os % 10)), subsystem $((subsystem / 10)).$((subsystem % 10))"
((os >= needed && subsystem >= needed)); status=$?
check "PE header names $(version_name "$needed") or later" $status \
  "it names $((os / 10)).$((os % 10)) (system) and $((subsystem / 10)).$((subsystem % 10)) (subsystem)"

((fails == 0))
