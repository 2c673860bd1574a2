#!/usr/bin/env bash
# The Windows program loads no code and no configuration from beside itself,
# tried under Wine as an attacker who left files in the folder of a copy of
# the disc would (an archive of the disc unpacked into a Downloads folder):
#
# - a DLL is planted beside TesselCD.exe for every DLL that it imports and
#   that Windows does not keep to the system folder (all but the known DLLs,
#   tests/windows/known_dlls.txt), each exporting what the program imports
#   from it and leaving a mark when its start-up code runs; Wine is told to
#   prefer DLLs found on disk for those names, so its loader searches the
#   program's folder first, as Windows does;
# - a control program, in the same folder, importing one function of each of
#   those DLLs in the ordinary way, does load every planted DLL (so the test
#   can see a planted DLL being loaded);
# - TesselCD.exe loads none of them and its menu window shows; the DLLs of
#   those names that it does load come from the system folder;
# - Qt plugins planted where Qt would look (platforms, styles, imageformats
#   ... beside the program, under plugins/ and linux-libraries/plugins/) and
#   a qt.conf pointing Qt at them are left alone: Wine's file trace of the
#   program's start (WINEDEBUG=+file) shows no look at any of them.
#
# Usage: planting.sh EXE DISC_IMAGE_OR_TREE [OUT_DIR]
#   OUT_DIR  where the prefix, the disc copy and the logs go (default: a new
#            folder in /tmp); kept after a failure, removed after a pass
#   TESSEL_WINE_CACHE  the prefix cache (see prefix.sh)
#   TESSEL_WINE_KEEP=1 keep the prefix and the disc copy after a pass too
# One PASS or FAIL line per check; exit status 1 when a check fails, 2 when
# the run cannot start.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/wine/run.sh
source "$here/run.sh"
wine_run_start planting /tmp/tesselcd-planting "$@"

# shellcheck source=tests/wine/prefix.sh
source "$here/prefix.sh"
# shellcheck source=tests/wine/screen.sh
source "$here/screen.sh"

pass() { echo "PASS  $*"; }
flunk() { echo "FAIL  $*"; failures=$((failures + 1)); }
mingw_gcc() { x86_64-w64-mingw32-gcc-posix -O2 -s -Wall "$@" >>"$work/build.log" 2>&1; }

# --- the copy of the disc, in a Downloads folder ------------------------------------
wine_prefix_prepare "$prefix" || wine_run_cannot "the Wine prefix could not be made"
wine_environment "$prefix"
folder="$prefix/drive_c/Downloads/TesselCD"
win_folder='C:\Downloads\TesselCD'
mkdir -p "$folder"
wine_copy_disc "$folder" || wine_run_cannot "the image did not extract ($work/xorriso.log)"

# --- the planted DLLs and the control program ----------------------------------------
# What the program imports, one "KIND DLL FUNCTION" a line; the DLLs to plant
# are all but the known ones and the API sets.
perl "$here/../windows/pe_imports.pl" "$exe" >"$work/imports.txt" || wine_run_cannot "$exe is not a readable PE file"
known=" $(grep -v '^#' "$here/../windows/known_dlls.txt" | tr -s '[:space:]' ' ') "
planted=()
while read -r dll; do
  [[ $dll == api-ms-win-* || $known == *" $dll "* ]] || planted+=("${dll%.dll}")
done < <(awk '{ print $2 }' "$work/imports.txt" | sort -u)
((${#planted[@]} > 0)) || wine_run_cannot "the program imports no DLL to plant (imports: $work/imports.txt)"
echo "planting: ${#planted[@]} DLLs beside the program: ${planted[*]}"

# Each planted DLL exports every function the program imports from it, so
# that were it loaded, the program would run on with it as the attacker's
# would.
control_refs=""
control_libs=()
for name in "${planted[@]}"; do
  {
    echo "LIBRARY $name.dll"
    echo "EXPORTS"
    awk -v d="$name.dll" '$2 == d && $3 !~ /^#/ { print "  " $3 " = planted_stub" }' "$work/imports.txt" | sort -u
  } >"$work/$name.def"
  mingw_gcc -shared -o "$folder/$name.dll" "$here/planted-dll.c" "$work/$name.def" ||
    wine_run_cannot "the planted $name.dll did not build ($work/build.log)"
  first=$(awk -v d="$name.dll" '$2 == d && $3 !~ /^#/ { print $3; exit }' "$work/imports.txt")
  control_refs+="extern void $first(void);"$'\n'"void *use_$name = (void *)&$first;"$'\n'
  control_libs+=("-l$name")
done
# The control program: the same DLLs imported the ordinary way, loaded with
# the program before its first line runs.
printf '%s\nint main(void) { return 0; }\n' "$control_refs" >"$work/control.c"
mingw_gcc -o "$folder/planting-control.exe" "$work/control.c" "${control_libs[@]}" ||
  wine_run_cannot "the control program did not build ($work/build.log)"

# Qt plugins where Qt would look for them beside the program, each a planted
# DLL that leaves its own mark, and a qt.conf that points Qt at another set.
plugin_kinds=(platforms styles imageformats iconengines platformthemes accessible generic
  platforminputcontexts networkinformation tls)
mingw_gcc -shared -o "$work/qplanted.dll" "$here/planted-dll.c" ||
  wine_run_cannot "the planted plugin did not build ($work/build.log)"
for place in "" plugins/ linux-libraries/plugins/ qt-plugins/; do
  for kind in "${plugin_kinds[@]}"; do
    mkdir -p "$folder/$place$kind"
    cp "$work/qplanted.dll" "$folder/$place$kind/"
  done
done
printf '[Paths]\nPrefix=.\nPlugins=qt-plugins\n' | tee "$folder/qt.conf" >"$folder/qt6.conf"
printf '[Rules]\n*.debug=true\n' >"$folder/qtlogging.ini"

# Wine prefers DLLs found on disk for the planted names: its loader then
# searches as Windows does, the program's folder first.
overrides=$(IFS=,; echo "${planted[*]}")
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$overrides=n,b"
marks="$prefix/drive_c/tessel-marks"

# --- the control program -------------------------------------------------------------
rm -rf "$marks"
(cd "$folder" && wine "$win_folder\\planting-control.exe" >"$work/control.log" 2>&1) || true
# marked NAME: the DLL planted as NAME.dll beside the program left its mark
# (the loader may spell the name in another letter case).
marked() { [[ -n $(find "$marks" -maxdepth 1 -iname "${win_folder//[\\:]/_}_$1.dll.txt" 2>/dev/null) ]]; }
missing=()
for name in "${planted[@]}"; do
  marked "$name" || missing+=("$name")
done
if ((${#missing[@]} == 0)); then
  pass "control: a program in the same folder importing them the ordinary way loads all ${#planted[@]} planted DLLs"
else
  flunk "control: the planted ${missing[*]} did not load into the control program, so the test cannot see a planted DLL ($work/control.log)"
fi

# --- the program -----------------------------------------------------------------------
# The control program ran without a screen: its Wine session (whose desktop
# keeps the display it found) ends before the program's starts on one.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
rm -rf "$marks"
start_screen || wine_run_cannot "Xvfb or openbox did not start"
trace="$work/trace.log"
(
  cd "$folder"
  status=0
  WINEDEBUG="+file,+loaddll" wine "$win_folder\\TesselCD.exe" >"$trace" 2>&1 || status=$?
  echo "$status" >"$work/exit-status"
) &
app_pid=$!
main=$(wait_window TesselCD 120)
if [[ -n $main ]]; then
  pass "the menu window shows with the DLLs planted beside the program"
  sleep 2
  click "$main" "$(menu_button_x Exit)" "$menu_button_y"
  for _ in $(seq 150); do [[ -f $work/exit-status ]] && break; sleep 0.1; done
  [[ -f $work/exit-status ]] || flunk "the program did not end on Exit"
else
  flunk "no menu window within 120 s with the DLLs planted beside the program"
fi
stop_program
wineserver -k 2>/dev/null || true

marked=()
shopt -s nullglob
for mark in "$marks"/*.txt; do marked+=("$(basename "$mark" .txt) (into $(tr -d '\0' <"$mark"))"); done
shopt -u nullglob
if ((${#marked[@]} == 0)); then
  pass "no planted DLL or plugin loaded into the program (no mark written)"
else
  flunk "planted code ran in the program: ${marked[*]}"
fi

# Wine's loader names each DLL it loads with its path (+loaddll). In the
# trace, names are lower-cased and every run of backslashes is one slash.
sed 's/\\\\*/\//g' "$trace" | tr '[:upper:]' '[:lower:]' >"$work/trace.lower"
folder_lower=$(tr '[:upper:]' '[:lower:]' <<<"${win_folder//\\//}")
from_folder=$(grep -o "loaded l\"[^\"]*\"" "$work/trace.lower" | grep -F "\"$folder_lower/" |
  grep -vF "\"$folder_lower/tesselcd.exe\"" | sort -u || true)
from_system=()
for name in "${planted[@]}"; do
  grep -q "loaded l\"c:/windows/system32/$name.dll\"" "$work/trace.lower" && from_system+=("$name")
done
if [[ -z $from_folder ]]; then
  pass "the loader took no DLL from the program's folder (of the planted names, loaded from the system folder: ${from_system[*]:-none})"
else
  flunk "DLLs loaded from the program's folder: $(tr '\n' ' ' <<<"$from_folder")"
fi

# The file trace: the program's folder is seen (the program reads its disc's
# files there), but no Qt configuration or plugin folder in it, nor beside the
# unix path Wine maps it to.
unix_lower=$(tr '[:upper:]' '[:lower:]' <<<"$folder")
seen=$(grep -cF -e "$folder_lower/home.jpg" -e "$unix_lower/home.jpg" "$work/trace.lower" || true)
names="qt\.conf|qt6\.conf|qtlogging\.ini|plugins|linux-libraries|qt-plugins|$(IFS='|'; echo "${plugin_kinds[*]}")"
looked=$(grep -oE "(${folder_lower//./\\.}|${unix_lower//./\\.})/($names)([/\"' ,)]|\$)[^\"' ,)]*" \
  "$work/trace.lower" | tr -d '"' | sort -u || true)
if ((seen == 0)); then
  flunk "the file trace does not show the program reading its folder (home.jpg): it cannot show what else it reads there ($trace)"
elif [[ -z $looked ]]; then
  pass "file trace: no qt.conf, qt6.conf, qtlogging.ini or plugin folder looked at beside the program"
else
  flunk "file trace: the program looked at $(tr '\n' ' ' <<<"$looked")($trace)"
fi

# Qt's configuration folders on Windows include the program's own: Qt looks
# there for its logging rules (QtProject\qtlogging.ini), which say only which
# of its debug messages are written. Reported, not failed.
rules=$(grep -oE "${folder_lower//./\\.}(/data)?/qtproject/[^\"' ]*" "$work/trace.lower" | sort -u || true)
[[ -z $rules ]] || echo "note  Qt looks for its logging rules beside the program: $(tr '\n' ' ' <<<"$rules")"

wine_run_end "$prefix" "$folder"
