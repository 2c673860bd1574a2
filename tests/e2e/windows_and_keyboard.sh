#!/usr/bin/env bash
# End to end under a real X server with a window manager (openbox): the
# windows' outer bounds (frame and title bar included), each dialog and
# message box transient for the window that opened it, the keyboard path
# through the radio groups, the publication list's single selection, the
# lists' double-click, which is the left button's alone, a portrait stored on
# its side (Exif orientation 6) shown upright in the gallery, and a command
# line that changes nothing. What reaches the shell is recorded by a stub
# xdg-open.
# Usage: windows_and_keyboard.sh PROGRAM DEMO_DISC_DIR
set -euo pipefail
# shellcheck source=tests/e2e/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
e2e_arguments "$@"
e2e_setup
disc="$work/disc"
e2e_copy_disc "$demo" "$program" "$disc"
# The gallery's first picture: a portrait taken with the camera turned
# clockwise, stored 96 x 64 on its side, upright 64 x 96 with a red mark in
# its top left quarter.
cp "$e2e_dir/../data/portrait_orientation_6_96x64.jpg" \
  "$disc/Bedrock/Publications/Bulletin 15/Figures/dc_014.jpg"
e2e_start_xvfb 1280x1024x24 || fail "Xvfb did not start"
e2e_start_wm || fail "openbox did not start"

start_program() {  # start_program [ARGS...]
  : > "$work/opened"
  e2e_start_program -- "$@"
}

stop_program() {  # "Exit"; the program must end with exit code 0
  menu_click "$main" Exit
  e2e_expect_exit
}

# Waits until the window manager has framed the window and it stands at the
# expected outer bounds; the frame arrives a moment after the window shows.
expect_outer() {  # expect_outer WINDOW "LEFT TOP WIDTH HEIGHT" WHAT
  outer_is() { [[ $(outer "$1") == "$2" ]]; }
  e2e_wait 100 0.05 outer_is "$1" "$2" || fail "$3: outer bounds $(outer "$1"), expected $2"
}

# Keys go to the focused window through XTEST (no modifier left held). The
# pause after each key lets the program act on it before the next one comes:
# what it did shows nowhere a script could wait for.
keys() {  # keys WINDOW KEY...
  local win=$1
  shift
  xdotool windowactivate --sync "$win"
  for k in "$@"; do
    xdotool key --delay 40 "$k"
    sleep 0.1
  done
}

press() { menu_click "$main" "$1"; }  # press CAPTION: a button of the menu window

mouse_away() { xdotool mousemove 1279 1023; }

# client_window WINDOW: the client window (the one the window manager marks
# with WM_STATE) that is WINDOW or lies under it, such as under its frame,
# in decimal; false when there is none.
client_window() {
  local child
  if xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state'; then
    echo $(($1))
    return 0
  fi
  for child in $(xwininfo -children -id "$1" 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'); do
    client_window "$child" && return 0
  done
  return 1
}

# A window for a message: its title and id, and what it is when it is not
# on the screen (Qt names its unmapped client leader after the program).
window_named() {
  local name what=""
  name=$(xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME([^)]*) = //p')
  xwininfo -id "$1" 2>/dev/null | grep -q IsViewable || what=", unmapped"
  if [[ $(($(xprop -id "$main" WM_CLIENT_LEADER 2>/dev/null | sed -n 's/.*window id # //p'))) == $(($1)) ]]; then
    what+=", the program's client leader"
  fi
  echo "${name:-untitled window} ($(printf '0x%x' "$1")$what)"
}

# expect_transient WINDOW OPENER WHAT: WINDOW's WM_TRANSIENT_FOR is OPENER,
# both taken as client windows. A mismatch is kept in not_transient and
# reported at the end, so that the checks after it still run.
not_transient=()
expect_transient() {
  local target want got
  target=$(xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # //p')
  want=$(client_window "$2") || want=$(($2))
  if [[ -z $target ]]; then
    not_transient+=("$3: no WM_TRANSIENT_FOR, expected $(window_named "$want")")
    return
  fi
  got=$(client_window "$target") || got=$((target))
  [[ $got == "$want" ]] ||
    not_transient+=("$3: transient for $(window_named "$got"), expected $(window_named "$want")")
}

# --- 1. outer bounds ------------------------------------------------------------
start_program
expect_outer "$main" "303 256 604 544" "main window"
sleep 0.3  # the bounds must hold a moment later too: a pause, not a wait
expect_outer "$main" "303 256 604 544" "main window after a pause"

press Photos
gallery=$(wait_window "Photo Gallery")
expect_transient "$gallery" "$main" "gallery"
expect_outer "$gallery" "178 124 806 689" "gallery"
read -r gw gh < <(client_size "$gallery")
# The picture area lies right of the 233-pixel list panel and the 14-pixel
# margin, below the 25-pixel margin and the 21-pixel name strip, above the
# 91-pixel caption and the 42-pixel button panel; the portrait fills its
# height, anchored at the top left.
area_w=$((gw - 233 - 14)) area_h=$((gh - 25 - 21 - 91 - 42))
if ((area_w * 96 > area_h * 64)); then
  drawn_w=$((64 * area_h / 96)) drawn_h=$area_h
else
  drawn_w=$area_w drawn_h=$((96 * area_w / 64))
fi
colour_at() {  # colour_at X Y: "mark", "grey" or "other" in the picture area
  import -window "$gallery" -crop "1x1+$((233 + $1))+$((46 + $2))" -depth 8 txt:- 2>/dev/null |
    sed -n '2s/^[^(]*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' |
    awk '{ if ($1 > 170 && $2 < 90) print "mark";
           else if ($1 > 88 && $1 < 168 && $2 > 88 && $2 < 168) print "grey";
           else print "other" }'
}
portrait_upright() {
  [[ "$(colour_at $((drawn_w / 4)) $((drawn_h / 6)))" == mark &&
     "$(colour_at $((drawn_w * 3 / 4)) $((drawn_h / 6)))" == grey &&
     "$(colour_at $((drawn_w / 4)) $((drawn_h * 5 / 6)))" == grey &&
     "$(colour_at $((drawn_w + 20)) $((drawn_h / 2)))" == other ]]
}
e2e_wait 60 0.1 portrait_upright ||
  fail "the portrait stored on its side is not shown upright (${drawn_w} x ${drawn_h}, mark at the top left)"
xdotool mousemove --window "$gallery" 112 $((gh - 42 + 21)) click 1  # "Exit"
wait_gone "$gallery" "gallery"

press About
about=$(wait_window "About TesselCD")
expect_transient "$about" "$main" "about box"
[[ $(client_size "$about") == "237 472" ]] || fail "about box client $(client_size "$about")"
read -r _ _ aw ah < <(outer "$about")
expect_outer "$about" "$(((1280 - aw) / 2)) $(((1024 - ah) / 2)) $aw $ah" "about box centred by its outer size"
xdotool mousemove --window "$about" 118 442 click 1  # "Ok"
wait_gone "$about" "about box"

press Database
database=$(wait_window "Databases - Browse Field Data")
expect_transient "$database" "$main" "database dialog"
[[ $(client_size "$database") == "327 238" ]] || fail "database dialog client $(client_size "$database")"
read -r _ _ dw dh < <(outer "$database")
expect_outer "$database" "300 218 $dw $dh" "database dialog"

# --- 2. a radio group is one tab stop -----------------------------------------------
# Down twice selects the third table; Tab leaves the group for the memo and
# Shift+Tab comes back on the selected item, where Space changes nothing.
keys "$database" Down Down Tab shift+Tab space
xdotool mousemove --window "$database" 50 198 click 1  # "Open"
wait_for_line "$disc/Surficial/Publications/Bulletin 11/Appendices/Appendix 2 - 1998 Regional Till Sample forms and geochemistry.mdb"
wait_gone "$database" "database dialog"

press Report
pubs=$(wait_window "Publications")
expect_transient "$pubs" "$main" "publications dialog"
[[ $(client_size "$pubs") == "432 313" ]] || fail "publications dialog client $(client_size "$pubs")"
read -r _ _ pw ph < <(outer "$pubs")
expect_outer "$pubs" "309 191 $pw $ph" "publications dialog"
# The focus starts on the selected "Bulletins": Down picks "Open Files"; two
# Tabs (memo, then the author group on its selected item) and Down picks
# "Olev Sande"; back with Shift+Tab twice onto "Open Files", where Space
# changes nothing; three Tabs reach the list, where Down selects its first entry.
keys "$pubs" Down Tab Tab Down shift+Tab shift+Tab space Tab Tab Tab Down
mouse_away
# Ctrl+Space and Ctrl+click on the selected entry keep it selected.
keys "$pubs" ctrl+space
xdotool mousemove --window "$pubs" 260 72 keydown ctrl click 1 keyup ctrl
xdotool mousemove --window "$pubs" 74 280 click 1  # "Open"
wait_for_line "$disc/Bedrock/Publications/Open Files/OF2001-03.PDF"
wait_gone "$pubs" "publications dialog"

# A click anywhere on an item's row selects it; a click below the last entry
# of the list selects the last entry ("Maps.pdf" in "Bulletin 11" is a folder).
press Report
pubs=$(wait_window "Publications")
expect_outer "$pubs" "309 191 $pw $ph" "publications dialog"
xdotool mousemove --window "$pubs" 181 128 click 1   # far right of "Vorn Papers"
xdotool mousemove --window "$pubs" 300 240 click 1   # below the last entry
xdotool mousemove --window "$pubs" 74 280 click 1    # "Open"
wait_for_line "$disc/Surficial/Publications/Vorn/Vorn Till Survey.pdf"
wait_gone "$pubs" "publications dialog"

# --- 3. the double-click is the left button's ---------------------------------------
# dclick WINDOW X Y BUTTON: a double-click of xdotool's button 1 (left), 2
# (middle) or 3 (right).
dclick() { xdotool mousemove --window "$1" "$2" "$3" click --repeat 2 --delay 60 "$4"; }
# The right and middle buttons' double-clicks, on the first entry and below
# the last, open nothing, report nothing and select nothing: "Open" then
# finds nothing selected and reports the list-index error.
: > "$work/opened"
press Report
pubs=$(wait_window "Publications")
for button in 3 2; do
  dclick "$pubs" 260 72 "$button"   # the first entry
  dclick "$pubs" 300 240 "$button"  # below the last entry
done
sleep 0.5  # what must not happen shows nowhere to wait for: a pause
title_hidden "Tessel Interactive CD" || fail "a right or middle double-click reported an error"
xwininfo -id "$pubs" | grep -q IsViewable || fail "a right or middle double-click closed the dialog"
[[ ! -s $work/opened ]] || fail "a right or middle double-click opened a file"
xdotool mousemove --window "$pubs" 74 280 click 1  # "Open"
box=$(wait_window "Tessel Interactive CD")
keys "$box" Return
wait_gone "$pubs" "publications dialog after the list-index error"
# The left button's, below the last entry, opens the last entry; on the
# first, the first.
press Report
pubs=$(wait_window "Publications")
dclick "$pubs" 300 240 1
wait_for_line "$disc/Surficial/Publications/Bulletin 11/Bulletin 11 - Till Sample Sites.PDF"
wait_gone "$pubs" "publications dialog"
press Report
pubs=$(wait_window "Publications")
dclick "$pubs" 260 72 1
wait_for_line "$disc/Surficial/Publications/Bulletin 11/Bulletin 11 - Surficial Geology and Till Geochemistry.pdf"
wait_gone "$pubs" "publications dialog"
: > "$work/opened"
# The gallery's list: the right and middle buttons' double-clicks on the
# third picture leave the window as it was; the left button's shows it.
# (Any button's press puts the keyboard focus on the list, so a click on
# the first picture, selected already, puts it there first.)
press Photos
gallery=$(wait_window "Photo Gallery")
xdotool mousemove --window "$gallery" 60 225 click 1
mouse_away
sleep 0.5  # the first picture's paint shows nowhere to wait for
import -window "$gallery" "$work/gallery-first.png"
dclick "$gallery" 60 251 3
dclick "$gallery" 60 251 2
mouse_away
sleep 0.5
import -window "$gallery" "$work/gallery-after.png"
diff=$(compare -metric AE "$work/gallery-first.png" "$work/gallery-after.png" null: 2>&1 || true)
[[ $diff == 0 ]] || fail "a right or middle double-click changed the gallery ($diff pixels differ)"
dclick "$gallery" 60 251 1
mouse_away
sleep 0.5
import -window "$gallery" "$work/gallery-left.png"
diff=$(compare -metric AE "$work/gallery-first.png" "$work/gallery-left.png" null: 2>&1 || true)
[[ $diff != 0 ]] || fail "the left button's double-click did not show the third picture"
xdotool mousemove --window "$gallery" 112 $((gh - 42 + 21)) click 1  # "Exit"
wait_gone "$gallery" "gallery"

# The viewer dialog, and the "File Error" box its "Install ArcExplorer"
# shows on the demo disc (it has no setup program), over the dialog.
press Viewer
viewer=$(wait_window "ArcExplorer Setup")
expect_transient "$viewer" "$main" "viewer dialog"
xdotool mousemove --window "$viewer" 154 104 click 1  # "Install ArcExplorer"
box=$(wait_window "File Error")
expect_transient "$box" "$viewer" "\"File Error\" box"
keys "$box" Return
wait_gone "$box" "\"File Error\" box"
keys "$viewer" alt+F4
wait_gone "$viewer" "viewer dialog"
stop_program

# --- 4. the command line changes nothing -------------------------------------------
# A style sheet named on the command line must not be read: the window looks
# exactly as without it.
printf 'QWidget { background: red; color: yellow; }\n' > "$work/x.qss"
shot() {  # shot FILE [ARGS...]
  local file=$1
  shift
  start_program "$@"
  expect_outer "$main" "303 256 604 544" "main window"
  mouse_away
  sleep 0.5  # the repaint after the pointer left shows nowhere to wait for
  import -window "$main" "$file"
  stop_program
}
shot "$work/plain.png"
shot "$work/styled.png" -stylesheet "$work/x.qss" -reverse
diff=$(compare -metric AE "$work/plain.png" "$work/styled.png" null: 2>&1 || true)
[[ $diff == 0 ]] || fail "the command line changed the window ($diff pixels differ)"

[[ $(wc -l < "$work/opened") -eq 0 ]] || fail "unexpected hand-offs"
if ((${#not_transient[@]} > 0)); then
  fail "not transient for the window that opened them:$(printf '\n  %s' "${not_transient[@]}")"
fi
echo "ok: outer bounds, transient dialogs, radio groups, single selection, the left button's double-click and command line under openbox"
