#!/usr/bin/env bash
# End to end over AT-SPI: under a private X server and a private D-Bus
# session with the accessibility bus, starts the program on a fresh copy of
# the demo disc, opens each window in turn and checks what a screen reader
# reads from it (atspi_tree.py): the windows' roles and modal state, the
# buttons and their actions, the radio items, the lists, the memos, the
# about box's links, the status bar and the gallery's picture.
# Usage: accessibility.sh PROGRAM DEMO_DISC_DIR
set -euo pipefail
# shellcheck source=tests/e2e/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
e2e_arguments "$@"
python=/usr/bin/python3
if ! command -v dbus-run-session >/dev/null || [[ ! -x /usr/libexec/at-spi-bus-launcher ]] ||
  ! "$python" -c 'import pyatspi' 2>/dev/null || ! command -v import >/dev/null; then
  e2e_tools_missing "dbus-run-session, at-spi2-core, python3-pyatspi or ImageMagick missing"
fi
# Everything below runs in a D-Bus session of its own, with a runtime folder
# of its own: the accessibility bus puts its socket there (else in
# ~/.cache/at-spi, where two runs at once would meet).
if [[ -z ${TESSEL_A11Y_SESSION:-} ]]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  TESSEL_A11Y_SESSION=1 exec dbus-run-session -- "$0" "$@"
fi

e2e_cleanup_more() {
  [[ $XDG_RUNTIME_DIR == /tmp/tmp.* ]] && rm -rf "$XDG_RUNTIME_DIR"
}
e2e_setup

disc="$work/disc"
e2e_copy_disc "$demo" "$program" "$disc"
e2e_start_xvfb 1024x768x24 || fail "Xvfb did not start"

tree() { "$python" "$e2e_dir/atspi_tree.py" "$@"; }

e2e_start_program QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
tree check TesselCD

press() { menu_click "$main" "$1"; }  # press CAPTION: a button of the menu window

# The about box; its first link pressed through its accessible action does
# what a click does, and the hover over a link changes no background pixel.
press About
about=$(wait_window "About TesselCD")
tree check "About TesselCD"
tree press-link "About TesselCD" "cd@veltra.example.org"
e2e_wait 50 0.1 grep -qxF "mailto:cd@veltra.example.org" "$work/opened" 2>/dev/null ||
  fail "the link's action reached no shell"
# The link's caption turns red under the pointer: waiting for that proves the
# hover was painted before its background is compared.
caption_is_red() {  # caption_is_red yes|no
  local red
  red=$(import -window "$about" -crop 110x13+42+230 -depth 8 txt:- 2>/dev/null |
    awk -F'[(),]' 'NR > 1 && $3 > 200 && $4 < 120 && $5 < 120 { n++ } END { print n + 0 }')
  if [[ $1 == yes ]]; then ((red > 0)); else ((red == 0)); fi
}
wait_caption() {  # wait_caption yes|no
  e2e_wait 50 0.05 caption_is_red "$1" && return 0
  fail "the link's caption did not $([[ $1 == yes ]] || echo "stop to ")turn red under the pointer"
}
xdotool mousemove --window "$about" 140 442
wait_caption no
import -window "$about" -crop 8x13+178+230 "$work/away.png"
xdotool mousemove --window "$about" 150 236
wait_caption yes
import -window "$about" -crop 8x13+178+230 "$work/over.png"
diff=$(compare -metric AE "$work/away.png" "$work/over.png" null: 2>&1 || true)
[[ $diff == 0 ]] || fail "the link's background changed under the pointer ($diff pixels)"
xdotool mousemove --window "$about" 118 442 click 1
wait_title_gone "About TesselCD"
tree check TesselCD

press Report
wait_window Publications >/dev/null
tree check Publications
pubs=$(wait_window Publications)
xdotool mousemove --window "$pubs" 140 280 click 1  # "Cancel"
wait_title_gone Publications

press Database
database=$(wait_window "Databases - Browse Field Data")
tree check "Databases - Browse Field Data"
# The second table picked through its radio item's action: the status bar's
# new text is announced.
announced=$(tree toggle-radio "Databases - Browse Field Data" "1998 and 1999 Regional Geochemistry")
grep -qx " View surficial geology database" <<< "$announced" ||
  fail "the status bar announced \"$announced\", not the surficial database"
[[ $(tree status-text "Databases - Browse Field Data") == " View surficial geology database" ]] ||
  fail "the status bar's text did not follow the selection"
xdotool mousemove --window "$database" 140 198 click 1  # "Exit"
wait_title_gone "Databases - Browse Field Data"

press Photos
gallery=$(wait_window "Photo Gallery")
tree check "Photo Gallery"
# A picture picked from the list names the picture: the second entry.
xdotool mousemove --window "$gallery" 60 238 click 1
picture_named() { [[ $(tree picture-name "Photo Gallery") == DC_015.JPG ]]; }
e2e_wait 50 0.1 picture_named ||
  fail "the picture is named \"$(tree picture-name "Photo Gallery")\" after DC_015.JPG was picked"
tree check "Photo Gallery"
read -r _ gh < <(xwininfo -id "$gallery" | awk '/^ *Height:/ {print 0, $2}')
xdotool mousemove --window "$gallery" 112 $((gh - 42 + 21)) click 1  # "Exit"
wait_title_gone "Photo Gallery"

press Exit
e2e_wait 50 0.1 program_ended || true
app_pid=""

# The viewer setup dialog, in a second run: it has no button that closes it.
# Its install button pressed through its action brings up the "File Error"
# box on the demo disc (no setup program), which reads as an alert.
e2e_start_program QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
press Viewer
wait_window "ArcExplorer Setup" >/dev/null
tree check "ArcExplorer Setup"
# The action may answer only once the box is gone: it runs beside the checks.
tree press-button "ArcExplorer Setup" "Install ArcExplorer" &
press_pid=$!
wait_window "File Error" >/dev/null
tree check "File Error"
kill "$app_pid" 2>/dev/null || true
app_pid=""
wait "$press_pid" 2>/dev/null || true
echo "ok: forms, buttons, radio items, lists, memos, links, status bar, picture and alert over AT-SPI"
