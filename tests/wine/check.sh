#!/usr/bin/env bash
# The Windows program under Wine, started from the disc's drive the way
# Windows' autorun starts it (current folder D:\, program D:\TesselCD.exe),
# in a private Wine prefix under Xvfb and openbox. Each check prints PASS or
# FAIL and keeps its screenshots; the exit status is 1 when any check fails.
# Then the start-up time: program started to the menu window on the screen
# with its picture painted, median of several runs.
#
# What reaches Wine's shell is recorded by stubs: ".txt" files open with a
# batch file that records its argument, and Wine's browser (which gets the
# web and mail addresses) runs a script that records its own.
#
# While each dialog and message box is up, a Win32 probe (window-probe.c,
# built here with mingw-w64 and run in the same prefix) reads the windows as
# Windows holds them: owner, enabled state, frame styles, caption icon. Its
# readings are kept in OUT_DIR/windows; the window checks at the end hold
# them against what each window should be.
#
# Usage: check.sh EXE DISC_IMAGE_OR_TREE [OUT_DIR]
#   EXE     the program; it is put at the disc's root as TesselCD.exe
#   DISC    an ISO image (extracted with xorriso) or a disc folder (copied)
#   OUT_DIR where the disc copy, the prefix, the screenshots and the logs go
#           (default: a new folder in /tmp); its earlier content is replaced
#   TESSEL_WINE_CACHE        prefix cache (see prefix.sh); empty: a fresh prefix
#   TESSEL_WINE_STARTUP_RUNS start-up runs (default 5; 0 leaves them out)
#   TESSEL_WINEDEBUG         WINEDEBUG for the program (default -all)
#   TESSEL_WINE_KEEP=1       keep the prefix and the disc copy after a run that
#                            passed (they are always kept after a failure)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/wine/run.sh
source "$here/run.sh"
wine_run_start check-wine /tmp/tesselcd-wine "$@"
startup_runs=${TESSEL_WINE_STARTUP_RUNS:-5}

shots="$out/screenshots"
readings="$out/windows"
disc="$out/disc"
rm -rf "$shots" "$readings" "$disc"
mkdir -p "$shots" "$readings"

# shellcheck source=tests/wine/prefix.sh
source "$here/prefix.sh"
# shellcheck source=tests/wine/screen.sh
source "$here/screen.sh"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# --- the disc ------------------------------------------------------------------
t0=$(now_ms)
wine_copy_disc "$disc" || {
  cat "$work/xorriso.log" >&2
  wine_run_cannot "the image did not extract"
}

# find_on_disc RELATIVE: the disc's file of that name without regard to letter
# case, as Windows finds it (the path as stored on the disc; empty if none).
find_on_disc() {
  local path=$disc part match rel=""
  local IFS='/'
  for part in $1; do
    match=$(find "$path" -mindepth 1 -maxdepth 1 -iname "$part" -printf '%f\n' 2>/dev/null | sort | head -1)
    [[ -n $match ]] || return 0
    path="$path/$match"
    rel="${rel:+$rel/}$match"
  done
  echo "$rel"
}

# The program is TesselCD.exe at the disc's root, where autorun.inf (on a
# mastered disc; checked below) points.
program=TesselCD.exe
autorun=$(find_on_disc autorun.inf)

# The window probe, a console program of Windows' own DLLs only.
x86_64-w64-mingw32-gcc-posix -O2 -s -Wall -o "$work/window-probe.exe" "$here/window-probe.c" \
  >"$work/probe-build.log" 2>&1 || {
  cat "$work/probe-build.log" >&2
  wine_run_cannot "the window probe did not build"
}

# --- the prefix ------------------------------------------------------------------
t1=$(now_ms)
wine_prefix_prepare "$prefix" || wine_run_cannot "the Wine prefix could not be made"
wine_environment "$prefix"
# Wine's desktop process starts with the first program and keeps the display
# it finds: the screen comes before any Wine program.
start_screen || wine_run_cannot "Xvfb or openbox did not start"
ln -sfn "$disc" "$prefix/dosdevices/d:"
# Wine's browser hands web addresses to the first program of "Browsers" and
# mail addresses to the first of "Mailers"; both are the recording stub.
cat >"$work/record-url" <<STUB
#!/bin/sh
for a in "\$@"; do printf '%s\n' "\$a" >> "$work/urls"; done
STUB
chmod +x "$work/record-url"
cat >"$work/browser.reg" <<REG
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Wine\\WineBrowser]
"Browsers"="$work/record-url"
"Mailers"="$work/record-url"
REG
# Z: is the whole unix file system.
wine regedit /S "Z:${work//\//\\}\\browser.reg" >/dev/null 2>&1
opened="$prefix/drive_c/tessel-test/opened.txt"
t2=$(now_ms)

# --- the program ------------------------------------------------------------------------

# start_program: starts the program as autorun does, in the background; sets
# app_pid. Its exit status is written to $work/exit-status when it ends.
start_program() {
  rm -f "$work/exit-status"
  (
    cd "$disc"
    status=0
    wine "D:\\$program" >>"$work/wine.log" 2>&1 || status=$?
    echo "$status" >"$work/exit-status"
  ) &
  app_pid=$!
}

main_window() { wait_window TesselCD "${1:-10}"; }

# on_screen: what is on the screen, for a failure's message (with a
# screenshot of the whole screen).
on_screen() {
  local file titles=() w
  file="screen-$(date +%H%M%S%N | cut -c1-9).png"
  import -window root "$shots/$file"
  while read -r w; do
    titles+=("\"$(xdotool getwindowname "$w" 2>/dev/null)\"")
  done < <(xdotool search --onlyvisible --name '.' 2>/dev/null)
  echo "on the screen ($file): ${titles[*]:-no window}"
}

# The strip's buttons, as every script presses them (tests/e2e/menu_buttons.sh,
# which comes with screen.sh).
press() {  # press CAPTION
  local main x
  main=$(main_window)
  [[ -n $main ]] || fail "no menu window; $(on_screen)"
  x=$(menu_button_x "$1") || fail "no button \"$1\""
  click "$main" "$x" "$menu_button_y"
}

fail() { echo "    $*" >&2; exit 1; }
skip() { echo "    $*"; exit 3; }
note() { echo "    $*"; }

# run_check NAME FUNCTION [ARGS...]: runs the check in a subshell; after a
# failure the program is ended and started again for the next check.
menu_missing=""
run_check() {
  local status=0
  if [[ -n $menu_missing ]]; then
    echo "FAIL  $1 (not run: the program shows no menu window)"
    failures=$((failures + 1))
    return
  fi
  set +e
  (set -e; "${@:2}")
  status=$?
  set -e
  if ((status == 0)); then
    echo "PASS  $1"
  elif ((status == 3)); then
    echo "SKIP  $1"
  else
    echo "FAIL  $1"
    failures=$((failures + 1))
    if [[ -n $app_pid ]]; then
      stop_program
      start_program
      [[ -n $(main_window 30) ]] || menu_missing=1
    fi
  fi
}

# wait_line FILE TEXT...: true once FILE has one of the lines (as a whole line).
wait_line() {
  local file=$1 _ want
  shift
  for _ in $(seq 100); do
    for want in "$@"; do
      grep -qxF -- "$want" "$file" 2>/dev/null && return 0
    done
    sleep 0.1
  done
  return 1
}

# wait_painted SECONDS: the menu window, once it is on the screen with its
# picture area painted (many colours); prints its id. A screenshot takes
# about 90 ms, the resolution of the start-up figures.
wait_painted() {
  local main="" n=0 end=$(($(now_ms) + $1 * 1000))
  while [[ -z $main ]] && (($(now_ms) < end)); do
    main=$(xdotool search --onlyvisible --name '^TesselCD$' 2>/dev/null | head -1 || true)
    [[ -n $main ]] || sleep 0.02
  done
  [[ -n $main ]] || return 1
  while (($(now_ms) < end)); do
    n=$(import -window "$main" -crop 596x380+0+0 +repage -format '%k' info: 2>/dev/null || echo 0)
    ((n >= 1000)) && { echo "$main"; return 0; }
  done
  return 1
}

# probe_windows NAME: the probe's reading of the windows on the screen, one
# line each, kept as $readings/NAME.txt for the window checks.
probe_windows() {
  wine "$work/window-probe.exe" >"$readings/$1.txt" 2>>"$work/probe.log" ||
    note "the window probe did not run (reading $1; $work/probe.log)"
}

# --- the checks ------------------------------------------------------------------------

# autorun.inf, where the disc has one, starts the program.
check_autorun() {
  local open
  open=$(tr -d '\r' < "$disc/$autorun" |
    sed -n 's/^[[:space:]]*open[[:space:]]*=[[:space:]]*//Ip' | head -1 | sed 's/[[:space:]]*$//')
  note "$autorun: open=$open"
  [[ ${open,,} == "${program,,}" ]] || fail "autorun.inf starts \"$open\", not $program"
}

# The menu window: the disc's "home.jpg" is what it shows (a blank or another
# picture fails), and OCR reads every caption of the strip.
check_menu() {
  local main
  main=$(main_window 60)
  [[ -n $main ]] || fail "no window titled \"TesselCD\" within 60 s; $(on_screen)"
  if wait_painted 10 >/dev/null; then
    note "first start: $(($(now_ms) - first_start)) ms (Wine's own processes start with it)"
  fi
  mouse_away
  sleep 1
  probe_windows menu
  local file
  file=$(shot "$main" 01-menu)
  note "screenshot: $file ($(client_size "$main" | tr ' ' x) client area)"
  # The picture (596 x 460) is centred on 596 x 460 at y -1; the logo button
  # covers a part of its lower left, so the comparison stops above it.
  local n
  n=$(colours "$file" 596x380+0+0)
  ((n >= 1000)) || fail "the picture area has $n colours: no picture"
  local home
  home=$(find_on_disc home.jpg)
  if [[ -n $home && $(identify -format '%wx%h' "$disc/$home") == 596x460 ]]; then
    local rmse
    convert "$file" -crop 596x380+0+0 +repage "$work/shown.ppm"
    convert "$disc/$home" -crop 596x380+0+1 +repage "$work/home.ppm"
    rmse=$(compare -metric RMSE "$work/shown.ppm" "$work/home.ppm" null: 2>&1 | sed -n 's/.*(\(.*\))/\1/p' || true)
    note "picture against $home: RMSE $rmse"
    awk -v r="${rmse:-1}" 'BEGIN { exit !(r < 0.05) }' || fail "the picture is not $home (RMSE ${rmse:-?})"
  fi
  local caption left part missing=()
  for caption in "${menu_captions[@]}"; do
    left=$(menu_button_left "$caption")
    part="$((menu_button_width - 4))x$((menu_button_height - 4))+$((left + 2))+$((menu_button_top + 2))"
    sees "$file" "$part" 7 "$caption" ||
      missing+=("$caption (read: \"$(reading "$file" "$part" 7)\")")
  done
  ((${#missing[@]} == 0)) || fail "captions not read: ${missing[*]}"
  note "all eight captions read"
}

# Readme: the disc's readme reaches the shell as Windows names it.
check_readme() {
  local readme
  readme=$(find_on_disc readme.txt)
  [[ -n $readme ]] || fail "the disc has no readme.txt"
  rm -f "$opened"
  press Readme
  for _ in $(seq 100); do [[ -s $opened ]] && break; sleep 0.1; done
  [[ -s $opened ]] || fail "nothing reached the .txt handler"
  local got
  got=$(tr -d '\r' < "$opened")
  note "the .txt handler got: $got"
  [[ $(wc -l <<< "$got") -eq 1 ]] || fail "expected one hand-off"
  # Windows' names are the same in any letter case.
  [[ ${got,,} == "d:\\${readme,,}" ]] || fail "expected D:\\$readme"
}

# Viewer: on a disc without the viewer's setup program, "Install ArcExplorer"
# shows the "File Error" box.
check_viewer() {
  [[ -z $(find_on_disc software/arcexplorer2/ae2setup.exe) ]] ||
    skip "the disc carries the viewer's setup program, which the button would start"
  press Viewer
  local dialog box file
  dialog=$(wait_window "ArcExplorer Setup")
  [[ -n $dialog ]] || fail "no \"ArcExplorer Setup\" window"
  mouse_away
  sleep 0.3
  probe_windows viewer
  note "screenshot: $(shot "$dialog" 02-viewer)"
  click "$dialog" 154 104  # "Install ArcExplorer"
  box=$(wait_window "File Error")
  [[ -n $box ]] || fail "no \"File Error\" box"
  [[ $(window_title "$box") == "File Error" ]] || fail "box title \"$(window_title "$box")\""
  sleep 0.3
  probe_windows file-error
  file=$(shot "$box" 03-file-error)
  note "screenshot: $file"
  local all
  all="$(client_size "$box" | tr ' ' x)+0+0"
  sees "$file" "$all" 6 "File to open does not exist" ||
    fail "the box does not say \"File to open does not exist\" (read: \"$(reading "$file" "$all" 6)\")"
  keys "$box" Return
  wait_gone "$box" || fail "the box did not close on Enter"
  visible "$dialog" || fail "the viewer dialog went with the box"
  keys "$dialog" alt+F4
  wait_gone "$dialog" || fail "the viewer dialog did not close"
}

# Report: the publication list shows the PDFs of the first folder (Mara Quist's
# bulletins), but not a folder named like one, nor a hidden file (Wine gives
# names that start with a dot the hidden attribute).
check_report() {
  local folder
  folder=$(find_on_disc "Surficial/Publications/Bulletin 11")
  [[ -n $folder ]] || fail "the disc has no Surficial/Publications/Bulletin 11"
  press Report
  local dialog file
  dialog=$(wait_window Publications)
  [[ -n $dialog ]] || fail "no \"Publications\" window"
  mouse_away
  sleep 0.5
  probe_windows publications
  file=$(shot "$dialog" 04-publications)
  note "screenshot: $file"
  local list=197x181+202+66
  local name shown=0 missing=()
  while IFS= read -r -d '' name; do
    # The list is narrower than the longest names: their beginnings count.
    if sees "$file" "$list" 6 "$(norm <<< "$name" | cut -c1-24)"; then
      shown=$((shown + 1))
    else
      missing+=("$name")
    fi
  done < <(find "$disc/$folder" -mindepth 1 -maxdepth 1 -type f -iname '*.pdf' ! -name '.*' -printf '%f\0')
  ((${#missing[@]} == 0)) || fail "not in the list: ${missing[*]} (read: $(reading "$file" "$list" 6))"
  ((shown > 0)) || fail "the folder has no PDFs to show"
  while IFS= read -r -d '' name; do
    ! sees "$file" "$list" 6 "$name" || fail "\"$name\" is listed (read: $(reading "$file" "$list" 6))"
  done < <(find "$disc/$folder" -mindepth 1 -maxdepth 1 \( -type d -o -name '.*' \) -iname '*.pdf' -printf '%f\0')
  note "$shown PDFs listed"
  click "$dialog" 162 280  # "Cancel"
  wait_gone "$dialog" || fail "the dialog did not close on Cancel"
}

# The first record of the photo index in the first category ("Drill Core"):
# "NAME<TAB>CAPTION", the caption as UTF-8. The demo disc's index separates
# its fields with semicolons, and so do the lines this looks at.
first_drill_core_photo() {
  local index=$1
  iconv -f WINDOWS-1252 -t UTF-8 "$index" | tr -d '\r' | awk -F';' 'NR > 1 {
    flag = tolower($2); gsub(/[ \t]/, "", flag)
    if (flag == "yes") {
      caption = $7; for (i = 8; i <= NF; i++) caption = caption ";" $i
      gsub(/^[ \t]+|[ \t]+$/, "", $1); gsub(/^[ \t]+|[ \t]+$/, "", caption)
      print $1 "\t" caption; exit
    }
  }'
}

# Photos: the gallery opens on the first picture of "Drill Core" with its name
# and caption, and the picture is painted.
check_photos() {
  local index
  index=$(find_on_disc "Bedrock/Publications/Bulletin 15/Figures/photogallery.txt")
  [[ -n $index ]] || fail "the disc has no photo index"
  local first name caption
  first=$(first_drill_core_photo "$disc/$index")
  name=${first%%$'\t'*}
  caption=${first#*$'\t'}
  [[ -n $name ]] || fail "no Drill Core record in the photo index"
  press Photos
  local gallery file
  gallery=$(wait_window "Photo Gallery")
  [[ -n $gallery ]] || fail "no \"Photo Gallery\" window"
  mouse_away
  sleep 1
  probe_windows gallery
  file=$(shot "$gallery" 05-gallery)
  local w h
  read -r w h < <(client_size "$gallery")
  note "screenshot: $file (${w}x$h client area)"
  # forms/photogallery.ui: a 25 high band on top, the category column 233
  # wide on the left, a 14 wide band on the right and the 42 high button
  # panel at the bottom; between them the picture's name (21 high), the
  # picture and the caption box (91 high) at the bottom.
  local left=233 top=25 right=$((w - 14)) bottom=$((h - 42))
  local label="$((right - left))x21+$left+$top" memo="$((right - left))x91+$left+$((bottom - 91))"
  sees "$file" "$label" 7 "$name" ||
    fail "the picture's name \"$name\" is not shown (read: \"$(reading "$file" "$label" 7)\")"
  sees "$file" "$memo" 6 "$caption" ||
    fail "the caption \"$caption\" is not shown (read: \"$(reading "$file" "$memo" 6)\")"
  local n
  n=$(colours "$file" "$((right - left))x$((bottom - 91 - top - 21))+$left+$((top + 21))")
  ((n >= 1000)) || fail "the picture area has $n colours: no picture"
  note "$name with its caption, picture painted ($n colours)"
  click "$gallery" 112 $((h - 42 + 21))  # "Exit"
  wait_gone "$gallery" || fail "the gallery did not close on Exit"
}

# Database: the dialog opens with the four tables and closes on Exit.
check_database() {
  press Database
  local dialog file
  dialog=$(wait_window "Databases - Browse Field Data")
  [[ -n $dialog ]] || fail "no \"Databases - Browse Field Data\" window"
  # The focus starts on the first table, whose dotted focus frame hides its
  # name from OCR: Tab takes the focus on.
  keys "$dialog" Tab
  mouse_away
  sleep 0.5
  probe_windows database
  file=$(shot "$dialog" 06-database)
  note "screenshot: $file"
  local group=281x120+8+58 table
  for table in "1998 Tarsk case study geochemistry" "1998 and 1999 Regional Geochemistry" \
               "1998 Regional Till Sample forms" "1999 Regional Till Sample forms"; do
    sees "$file" "$group" 6 "$table" ||
      fail "the table \"$table\" is not shown (read: \"$(reading "$file" "$group" 6)\")"
  done
  click "$dialog" 139 198  # "Exit"
  wait_gone "$dialog" || fail "the dialog did not close on Exit"
}

# About and its links, and the logo: the addresses reach Wine's browser.
check_links() {
  rm -f "$work/urls"
  press About
  local about
  about=$(wait_window "About TesselCD")
  [[ -n $about ]] || fail "no \"About TesselCD\" window"
  mouse_away
  sleep 0.5
  probe_windows about
  note "screenshot: $(shot "$about" 07-about)"
  # The contact box is at 26,133; its links at x 16, the web site's at y 54
  # and the first mail address at y 97.
  click "$about" 52 193
  # Wine's browser writes a site address in its canonical form, with the
  # path "/" spelled out.
  wait_line "$work/urls" "http://veltra.example.org" "http://veltra.example.org/" ||
    fail "the web link did not reach the browser (got: $(tr '\n' ' ' < "$work/urls" 2>/dev/null))"
  click "$about" 52 236
  wait_line "$work/urls" "mailto:cd@veltra.example.org" ||
    fail "the mail link did not reach the mailer (got: $(tr '\n' ' ' < "$work/urls" 2>/dev/null))"
  click "$about" 118 442  # "Ok"
  wait_gone "$about" || fail "the about box did not close on Ok"
  local main
  main=$(main_window)
  : >"$work/urls"
  click "$main" 67 417  # the logo (15,392, 104 x 50)
  wait_line "$work/urls" "http://veltra.example.org" "http://veltra.example.org/" ||
    fail "the logo's address did not reach the browser (got: $(tr '\n' ' ' < "$work/urls" 2>/dev/null))"
  note "web, mail and logo addresses reached Wine's browser"
}

# Explore CD: Wine's file browser opens on the disc's drive.
check_explore() {
  press "Explore CD"
  local browser file
  browser=$(wait_window '.*\(D:\).*' 30)
  [[ -n $browser ]] || fail "no window on D: within 30 s; $(on_screen)"
  sleep 1
  file=$(shot "$browser" 08-explore)
  note "screenshot: $file (\"$(window_title "$browser")\")"
  keys "$browser" alt+F4
  wait_gone "$browser" || fail "the file browser did not close"
}

# wait_exit SECONDS: true once the program has ended; its status is in
# $work/exit-status.
wait_exit() {
  local _
  for _ in $(seq $(($1 * 10))); do
    [[ -f $work/exit-status ]] && return 0
    sleep 0.1
  done
  return 1
}

# Exit ends the program with exit code 0.
check_exit() {
  press Exit
  wait_exit 15 || fail "the program did not end within 15 s of \"Exit\""
  local status
  status=$(cat "$work/exit-status")
  [[ $status == 0 ]] || fail "exit code $status"
}

# window_fact READING TITLE FIELD: FIELD of the first window titled TITLE in
# the probe's reading; false when the reading has no such window.
window_fact() {
  awk -F'\t' -v t="$2" -v f="$3=" '$1 == t {
    for (i = 2; i <= NF; i++) if (index($i, f) == 1) print substr($i, length(f) + 1)
    found = 1; exit
  } END { exit !found }' "$1"
}

# check_window READING TITLE OWNER FRAME: in the reading taken while it was
# up, the window TITLE is owned by the window that opened it (OWNER), which
# is disabled meanwhile; FRAME "fixed" (a bsDialog form): no sizing frame,
# the modal dialog frame and no caption icon; "sizeable": a sizing frame;
# "-": the frame is not looked at (a message box).
check_window() {
  local file="$readings/$1.txt" title=$2 owner=$3 frame=$4 got wrong=() shape=
  [[ -s $file ]] || fail "no reading of the windows while \"$title\" was up: its check did not get that far"
  window_fact "$file" "$title" enabled >/dev/null ||
    fail "the probe saw no \"$title\" window ($file: $(cut -f1 "$file" | sed 's/.*/"&"/' | paste -sd' '))"
  got=$(window_fact "$file" "$title" owner)
  [[ $got == "$owner" ]] || wrong+=("owner: expected \"$owner\", read ${got:+\"$got\"}${got:-no owner}")
  if got=$(window_fact "$file" "$owner" enabled); then
    [[ $got == no ]] || wrong+=("\"$owner\" while it is up: expected disabled, read enabled=$got")
  else
    wrong+=("\"$owner\" while it is up: expected disabled, the probe saw no such window")
  fi
  want() {  # want FIELD VALUE NAME
    got=$(window_fact "$file" "$title" "$1")
    [[ $got == "$2" ]] || wrong+=("$3: expected $2, read $got")
  }
  case $frame in
    fixed)
      want thickframe no WS_THICKFRAME
      want dlgmodalframe yes WS_EX_DLGMODALFRAME
      want icon no "caption icon"
      shape="; modal dialog frame, no sizing frame, no caption icon" ;;
    sizeable)
      want thickframe yes WS_THICKFRAME
      shape="; sizing frame" ;;
  esac
  if ((${#wrong[@]} > 0)); then
    local message="" w
    for w in "${wrong[@]}"; do message+="${message:+; }$w"; done
    fail "\"$title\": $message
    probe read ($file): $(awk -F'\t' -v t="$title" '$1 == t { gsub(/\t/, "  "); print; exit }' "$file")"
  fi
  note "\"$title\": owned by \"$owner\", which is disabled while it is up$shape"
}

# Where each window stands. The designed Left and Top of a form are where its
# frame's top-left corner goes: for a fixed dialog frame its window rectangle;
# for a sizing frame the frame that Windows 10 and later draw, its rectangle
# less the undrawn resize border on the left (the top has none). Positions
# are in logical pixels, the probe reads device pixels: at a scale of 1.5 a
# logical position may lie between two device pixels, and each rounding of
# Qt's on the way may take up to one more, so there the place may be off by
# up to 2 device pixels; at 100 % it is exact.
scale_of() { awk -v d="$1" 'BEGIN { printf "%.4g", d / 96 }'; }

# drawn_frame READING TITLE: "LEFT TOP WIDTH HEIGHT SCALE" of the window's
# drawn frame in device pixels, and its scale.
drawn_frame() {
  local file="$readings/$1.txt" rect thick undrawn dpi
  rect=$(window_fact "$file" "$2" rect) || return 1
  thick=$(window_fact "$file" "$2" thickframe)
  undrawn=$(window_fact "$file" "$2" undrawn)
  dpi=$(window_fact "$file" "$2" dpi)
  awk -v r="$rect" -v thick="$thick" -v u="$undrawn" -v dpi="$dpi" 'BEGIN {
    split(r, a, /[,x]/)
    if (thick != "yes") u = 0
    printf "%d %d %d %d %.4g\n", a[1] + u, a[2], a[3] - 2 * u, a[4] - u, dpi / 96
  }'
}

# expected_place RULE LEFT TOP WIDTH HEIGHT SCALE SIZEABLE: the frame's
# expected top-left corner in device pixels for a frame of that size (device
# pixels): RULE "designed" puts it at LEFT, TOP (logical), "centred" at the
# screen's centre; either is then brought onto the screen's usable area, as
# the program does on a small screen (a sizeable window shrunk to it first).
# The screen is the check's 1280 x 1024; its logical area is made of whole
# device pixels.
expected_place() {
  awk -v rule="$1" -v l="$2" -v t="$3" -v w="$4" -v h="$5" -v s="$6" -v sizeable="$7" 'BEGIN {
    W = 1280; H = 1024
    aw = int(W / s); while (aw * s != int(aw * s)) aw--
    ah = int(H / s); while (ah * s != int(ah * s)) ah--
    ow = w / s; oh = h / s
    if (rule == "centred") {
      l = int((int(W / s + 0.5) - ow) / 2); t = int((int(H / s + 0.5) - oh) / 2)
      if (l < 0) l = 0; if (t < 0) t = 0
    }
    if (sizeable == "yes") { if (ow > aw) ow = aw; if (oh > ah) oh = ah }
    if (l > aw - ow) l = int(aw - ow); if (t > ah - oh) t = int(ah - oh)
    if (l < 0) l = 0; if (t < 0) t = 0
    printf "%d %d\n", l * s + 0.5, t * s + 0.5
  }'
}

# check_place READING TITLE RULE [LEFT TOP]: the window's drawn frame stands
# where RULE puts it ("designed" at LEFT, TOP; "centred"; "over OWNER":
# centred over the window OWNER, as a message box is).
check_place() {
  local file="$readings/$1.txt" title=$2 rule=$3 fl ft fw fh s want wl wt tol sizeable
  [[ -s $file ]] || fail "no reading of the windows while \"$title\" was up: its check did not get that far"
  read -r fl ft fw fh s < <(drawn_frame "$1" "$title") ||
    fail "the probe saw no \"$title\" window ($file)"
  sizeable=$(window_fact "$file" "$title" thickframe)
  case $rule in
    designed) want=$(expected_place designed "$4" "$5" "$fw" "$fh" "$s" "$sizeable") ;;
    centred) want=$(expected_place centred 0 0 "$fw" "$fh" "$s" "$sizeable") ;;
    over)
      # A message box has no place of its own: Qt centres its client area on
      # its owner's, less a guess at its frame (the frames of the windows on
      # the screen, or 10 across and 40 down where those read as none, as
      # Windows' undrawn borders make them), and keeps its frame wholly on
      # the screen. So the centres lie at most 40 logical pixels apart.
      local bl bt bw bh ol ot ow oh caption
      IFS=', x' read -r bl bt bw bh < <(window_fact "$file" "$title" client)
      IFS=', x' read -r ol ot ow oh < <(window_fact "$file" "$4" client) ||
        fail "the probe saw no \"$4\" window ($file)"
      caption=$(awk -v s="$s" 'BEGIN { print int(40 * s) }')
      local dx=$((bl + bw / 2 - ol - ow / 2)) dy=$((bt + bh / 2 - ot - oh / 2))
      ((${dx#-} <= caption && ${dy#-} <= caption && fl >= 0 && ft >= 0 &&
        fl + fw <= 1280 && ft + fh <= 1024)) ||
        fail "\"$title\" at ${s}x: its client area's centre is $dx, $dy from that of \"$4\" (at most $caption each way), its frame at $fl, $ft ($fw x $fh)"
      note "\"$title\" at ${s}x: its client area's centre $dx, $dy from that of \"$4\" (at most $caption), frame on the screen"
      return 0 ;;
  esac
  read -r wl wt <<<"$want"
  tol=$(awk -v s="$s" 'BEGIN { print (s == int(s)) ? 0 : 2 }')
  local dl=$((fl - wl)) dt=$((ft - wt))
  ((${dl#-} <= tol && ${dt#-} <= tol)) ||
    fail "\"$title\" at ${s}x: its frame stands at $fl, $ft (${fw} x $fh), expected $wl, $wt ($rule${4:+ $4}${5:+, $5})
    probe read ($file): $(awk -F'\t' -v t="$title" '$1 == t { gsub(/\t/, "  "); print; exit }' "$file")"
  local within=""
  ((tol == 0)) || within=" (within $tol)"
  note "\"$title\" at ${s}x: frame at $fl, $ft (${fw} x $fh), expected $wl, $wt$within"
}

# --- the run ----------------------------------------------------------------------------
echo "check-wine: $(wine --version), prefix $prefix_source ($(((t2 - t1) / 1000)).$((((t2 - t1) % 1000) / 100)) s), disc $disc"
t3=$(now_ms)
[[ -z $autorun ]] || run_check "autorun.inf starts $program" check_autorun
first_start=$(now_ms)
start_program
run_check "menu window: the picture and eight readable captions" check_menu
run_check "Readme: the disc's readme reaches the shell as D:\\readme.txt" check_readme
run_check "Viewer: \"Install ArcExplorer\" shows the \"File Error\" box" check_viewer
run_check "Report: the publication list shows the disc's PDFs" check_report
run_check "Photos: the first picture with its caption" check_photos
run_check "Database: the dialog with the four tables" check_database
run_check "About: web and mail links, and the logo, reach the browser" check_links
run_check "Explore CD: Wine's file browser opens on D:" check_explore
run_check "Exit: the program ends with exit code 0" check_exit
stop_program
# The windows as the probe read them while each was up.
run_check "Window: \"ArcExplorer Setup\" owned by the menu window, fixed dialog frame" \
  check_window viewer "ArcExplorer Setup" TesselCD fixed
run_check "Window: \"File Error\" owned by \"ArcExplorer Setup\"" \
  check_window file-error "File Error" "ArcExplorer Setup" -
run_check "Window: \"Publications\" owned by the menu window, fixed dialog frame" \
  check_window publications Publications TesselCD fixed
run_check "Window: \"Photo Gallery\" owned by the menu window, sizing frame" \
  check_window gallery "Photo Gallery" TesselCD sizeable
run_check "Window: \"Databases - Browse Field Data\" owned by the menu window, fixed dialog frame" \
  check_window database "Databases - Browse Field Data" TesselCD fixed
run_check "Window: \"About TesselCD\" owned by the menu window, fixed dialog frame" \
  check_window about "About TesselCD" TesselCD fixed
# Where each window stood while the probe read it.
place_checks() {  # place_checks SUFFIX: the readings NAME$SUFFIX
  local x=$1 at=${2:-}
  run_check "Place$at: the menu window at 303, 256" check_place "menu$x" TesselCD designed 303 256
  run_check "Place$at: \"ArcExplorer Setup\" at 398, 274" check_place "viewer$x" "ArcExplorer Setup" designed 398 274
  run_check "Place$at: \"File Error\" centred over \"ArcExplorer Setup\"" \
    check_place "file-error$x" "File Error" over "ArcExplorer Setup"
  run_check "Place$at: \"Publications\" at 309, 191" check_place "publications$x" Publications designed 309 191
  run_check "Place$at: \"Photo Gallery\" at 178, 124" check_place "gallery$x" "Photo Gallery" designed 178 124
  run_check "Place$at: \"Databases - Browse Field Data\" at 300, 218" \
    check_place "database$x" "Databases - Browse Field Data" designed 300 218
  run_check "Place$at: \"About TesselCD\" centred on the screen" check_place "about$x" "About TesselCD" centred
}
place_checks ""
t4=$(now_ms)

# --- start-up ------------------------------------------------------------------------------
# From the start of `wine` to the first screenshot of the menu window whose
# picture area is painted (a screenshot takes about 90 ms, the figures'
# resolution). Two sets of runs: as from a desktop where no Windows program
# runs (Wine's server and its own processes start with the program: what a
# user waits for when the disc starts), and with Wine already running (what
# is left is the program's own start under Wine).
startup_once() {  # startup_once cold|warm: sets startup_ms; false when a run goes wrong
  local begin main
  [[ $1 == warm ]] || wineserver -k 2>/dev/null || true
  begin=$(now_ms)
  start_program
  main=$(wait_painted 30) || return 1
  startup_ms=$(($(now_ms) - begin))
  click "$main" "$(menu_button_x Exit)" "$menu_button_y"
  wait_exit 15 && [[ $(cat "$work/exit-status") == 0 ]]
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

startup_runs() {  # startup_runs cold|warm LABEL
  local times=() _
  for _ in $(seq "$startup_runs"); do
    if ! startup_once "$1"; then
      echo "FAIL  start-up run ($1): no painted menu window within 30 s, or no clean exit"
      failures=$((failures + 1))
      stop_program
      return
    fi
    times+=("$startup_ms")
    app_pid=""
  done
  echo "$2: $(printf '%s\n' "${times[@]}" | median) ms (runs: ${times[*]})"
}

if ((startup_runs > 0)); then
  startup_runs cold "wine startup median"
  # An idle Windows program (a batch file waiting for a key that never comes)
  # keeps Wine's session up between the runs.
  mkfifo "$work/idle"
  wine cmd /c pause <"$work/idle" >/dev/null 2>&1 &
  idle_pid=$!
  exec 7>"$work/idle"
  sleep 1
  startup_runs warm "wine startup median, Wine already running"
  exec 7>&-
  kill "$idle_pid" 2>/dev/null || true
  wait "$idle_pid" 2>/dev/null || true
fi

# --- at 150 % ------------------------------------------------------------------------------
# The same windows once more with Windows' text scale at 150 % (144 dots per
# inch, Wine's LogPixels): the program is per-monitor DPI aware and Qt scales
# its windows by 1.5, so each designed place is 1.5 times as far from the
# screen's corner, in device pixels. Clicks go to device pixels too.
at_scale() {  # at_scale WINDOW X Y: a click at logical client coordinates
  click "$1" "$(awk -v v="$2" 'BEGIN { print int(v * 1.5) }')" "$(awk -v v="$3" 'BEGIN { print int(v * 1.5) }')"
}
scaled_windows() {
  local main dialog box
  main=$(main_window 60)
  [[ -n $main ]] || fail "no menu window at 150 %; $(on_screen)"
  wait_painted 20 >/dev/null || true
  mouse_away
  sleep 0.5
  probe_windows menu-150
  open_scaled() {  # open_scaled CAPTION TITLE READING
    at_scale "$main" "$(menu_button_x "$1")" "$menu_button_y"
    dialog=$(wait_window "$2")
    [[ -n $dialog ]] || fail "no \"$2\" window at 150 %; $(on_screen)"
    mouse_away
    sleep 0.5
    probe_windows "$3"
  }
  close_scaled() {  # close_scaled WINDOW
    keys "$1" alt+F4
    wait_gone "$1" || fail "\"$(window_title "$1")\" did not close on Alt+F4 at 150 %"
  }
  if [[ -z $(find_on_disc software/arcexplorer2/ae2setup.exe) ]]; then
    open_scaled Viewer "ArcExplorer Setup" viewer-150
    at_scale "$dialog" 154 104  # "Install ArcExplorer"
    box=$(wait_window "File Error")
    [[ -n $box ]] || fail "no \"File Error\" box at 150 %"
    sleep 0.3
    probe_windows file-error-150
    keys "$box" Return
    wait_gone "$box" || fail "the box did not close on Enter at 150 %"
    close_scaled "$dialog"
  fi
  open_scaled Report Publications publications-150
  close_scaled "$dialog"
  open_scaled Photos "Photo Gallery" gallery-150
  close_scaled "$dialog"
  open_scaled Database "Databases - Browse Field Data" database-150
  close_scaled "$dialog"
  open_scaled About "About TesselCD" about-150
  close_scaled "$dialog"
  at_scale "$main" "$(menu_button_x Exit)" "$menu_button_y"
  wait_exit 15 || fail "the program did not end within 15 s of \"Exit\" at 150 %"
}
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
cat >"$work/dpi-144.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Control Panel\Desktop]
"LogPixels"=dword:00000090

[HKEY_CURRENT_CONFIG\Software\Fonts]
"LogPixels"=dword:00000090
REG
wine regedit /S "Z:${work//\//\\}\\dpi-144.reg" >/dev/null 2>&1
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
start_program
menu_missing=""
run_check "At 150 %: every window opened and read" scaled_windows
stop_program
place_checks -150 " at 150 %"
t5=$(now_ms)

secs() { printf '%d.%d s' $((($2 - $1) / 1000)) $(((($2 - $1) % 1000) / 100)); }
echo "timing: disc $(secs "$t0" "$t1"), prefix $(secs "$t1" "$t2") ($prefix_source)," \
  "checks $(secs "$t3" "$t4"), start-up runs $(secs "$t4" "$t5")"
echo "screenshots: $shots"
echo "window readings: $readings"
wine_run_end "$prefix" "$disc"
