#!/usr/bin/env bash
# End to end on small and scaled screens, under a real X server with a window
# manager (openbox): on each screen the menu window keeps its designed size
# (scaled) and stands at the nearest place to its designed one where the
# screen shows it whole, and every dialog opened from it lies wholly on the
# screen too. The buttons are clicked where the scaled layout puts them. A
# picture of each screen (menu window, and with the gallery open) is kept in
# SHOT_DIR.
# Usage: small_and_scaled_screens.sh PROGRAM DEMO_DISC_DIR SHOT_DIR
set -euo pipefail
# shellcheck source=tests/e2e/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
e2e_arguments "$@"
shots=$3
mkdir -p "$shots"
e2e_setup
where=""  # the screen, named in each failure
disc="$work/disc"
e2e_copy_disc "$demo" "$program" "$disc"

# Logical pixels to device pixels at the current scale, rounded.
dev() { awk -v v="$1" -v s="$scale" 'BEGIN { printf "%d", v * s + (v < 0 ? -0.5 : 0.5) }'; }
# Device pixels to logical pixels, rounded.
logical() { awk -v v="$1" -v s="$scale" 'BEGIN { printf "%d", v / s + 0.5 }'; }

on_screen() {  # on_screen "LEFT TOP WIDTH HEIGHT": true when the screen shows it whole
  local l t w h
  read -r l t w h <<< "$1"
  ((l >= 0 && t >= 0 && l + w <= screen_w && t + h <= screen_h))
}

# Waits until the window is framed and lies wholly on the screen, and stays
# so a moment later (the window manager answers late).
expect_on_screen() {  # expect_on_screen WINDOW WHAT
  local now=""
  framed_on_screen() { on_screen "$(outer "$1")" && [[ $(xprop -id "$1" _NET_FRAME_EXTENTS) == *=* ]]; }
  e2e_wait 100 0.05 framed_on_screen "$1" || true
  now=$(outer "$1")
  on_screen "$now" || fail "$2: outer bounds $now run past the ${screen_w}x$screen_h screen"
  sleep 0.3  # the bounds must hold a moment later too: a pause, not a wait
  now=$(outer "$1")
  on_screen "$now" || fail "$2: outer bounds $now run past the ${screen_w}x$screen_h screen later"
}

near() { (($1 - $2 <= 3 && $2 - $1 <= 3)); }  # equal but for rounding

click() {  # click WINDOW X Y, in the window's logical client coordinates
  xdotool mousemove --window "$1" "$(dev "$2")" "$(dev "$3")" click 1
}

# A button of the menu window, at its logical client coordinates.
press() {  # press CAPTION
  local x
  x=$(menu_button_x "$1")
  click "$main" "$x" "$menu_button_y"
}

run_screen() {  # run_screen WIDTHxHEIGHT SCALE NAME
  local size=$1 name=$3
  scale=$2
  where="$size at $name"
  screen_w=${size%x*}
  screen_h=${size#*x}
  e2e_start_xvfb "${size}x24" || fail "Xvfb did not start"
  e2e_start_wm || fail "openbox did not start"
  e2e_start_program QT_SCALE_FACTOR="$scale"

  # The menu window: its designed outer size, scaled, at the nearest place to
  # its designed one (303, 256) that the screen shows whole.
  expect_on_screen "$main" "menu window"
  local l t w h
  read -r l t w h < <(outer "$main")
  near "$w" "$(dev 604)" && near "$h" "$(dev 544)" ||
    fail "menu window is ${w}x$h, expected $(dev 604)x$(dev 544)"
  local want_l want_t
  want_l=$(dev 303) want_t=$(dev 256)
  ((want_l + w > screen_w)) && want_l=$((screen_w - w))
  ((want_t + h > screen_h)) && want_t=$((screen_h - h))
  near "$l" "$want_l" && near "$t" "$want_t" ||
    fail "menu window at $l, $t, expected $want_l, $want_t"
  xdotool mousemove "$((screen_w - 1))" "$((screen_h - 1))"
  sleep 0.3  # the repaint after the pointer left shows nowhere to wait for
  import -window root "$shots/$name-menu.png"

  press Report
  local pubs
  pubs=$(wait_window "Publications")
  expect_on_screen "$pubs" "publications dialog"
  click "$pubs" 162 280  # "Cancel"
  wait_gone "$pubs" "publications dialog"

  press Viewer
  local viewer
  viewer=$(wait_window "ArcExplorer Setup")
  expect_on_screen "$viewer" "viewer setup dialog"
  # Its close box: the window manager's close request, which needs no
  # keyboard focus (the keyboard paths are windows_and_keyboard.sh's).
  wmctrl -i -c "$viewer"
  wait_gone "$viewer" "viewer setup dialog"

  press Photos
  local gallery gh
  gallery=$(wait_window "Photo Gallery")
  expect_on_screen "$gallery" "gallery"
  sleep 0.5  # the picture's first painting shows nowhere to wait for
  import -window root "$shots/$name-gallery.png"
  read -r _ gh < <(client_size "$gallery")
  click "$gallery" 112 $(($(logical "$gh") - 21))  # "Exit", on the bottom panel
  wait_gone "$gallery" "gallery"

  press Database
  local database
  database=$(wait_window "Databases - Browse Field Data")
  expect_on_screen "$database" "database dialog"
  click "$database" 139 198  # "Exit"
  wait_gone "$database" "database dialog"

  press About
  local about
  about=$(wait_window "About TesselCD")
  expect_on_screen "$about" "about box"
  click "$about" 118 442  # "Ok"
  wait_gone "$about" "about box"

  press Exit
  e2e_expect_exit
  e2e_stop
  echo "ok: $where"
}

run_screen 1366x768 1 1366x768-100
run_screen 1280x1024 1.25 1280x1024-125
run_screen 1280x1024 1.5 1280x1024-150
run_screen 2560x2048 2 2560x2048-200
[[ ! -s $work/opened ]] || fail "unexpected hand-offs: $(cat "$work/opened")"
echo "ok: every window on screen; pictures in $shots"
