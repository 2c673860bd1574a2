#!/usr/bin/env bash
# End to end under a real X server with a window manager (openbox): a window
# the user moves at once, within a tenth of a second of its showing, stays
# where the user put it. The program places each window once, when it first
# shows; a move that comes right after must not be undone by it. Checked for
# the menu window and for the publications dialog.
#
# The move is a drag of the title bar with the pointer (XTEST), which is what
# openbox itself treats as a user's move (its Move action). Moving the window
# with a configure request (xdotool windowmove) would be the program's or
# another client's request instead, which the window manager may place by its
# own rules, and moving the frame directly would bypass the window manager.
# Usage: early_move.sh PROGRAM DEMO_DISC_DIR
set -euo pipefail
program=$1
demo=$2

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/e2e/common.sh
source "$here/common.sh"
# shellcheck source=tests/e2e/menu_buttons.sh
source "$here/menu_buttons.sh"
for tool in Xvfb openbox xdotool xwininfo xprop; do
  command -v "$tool" >/dev/null || e2e_tools_missing "$tool missing"
done

e2e_setup
disc="$work/disc"
e2e_copy_disc "$demo" "$program" "$disc"
e2e_start_xvfb 1280x1024x24 || fail "Xvfb did not start"
e2e_start_wm || fail "openbox did not start"

now_ms() { date +%s%3N; }

# first_shown TITLE: the id of the first window of that title to show,
# looked for every 10 ms (xdotool's own --sync looks only every half second).
first_shown() {
  local id
  for _ in $(seq 2000); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) || true
    if [[ -n $id ]] && xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='; then
      echo "$id"
      return 0
    fi
    sleep 0.01
  done
  fail "no window \"$1\""
}

# drag_title WINDOW DX DY: presses on the middle of the window's title bar,
# moves the pointer by DX, DY in a few steps (past openbox's drag threshold)
# and lets go. Sets `from` to the outer bounds it started from and `to` to
# those the move asks for.
drag_title() {
  local win=$1 dx=$2 dy=$3 l t w h top x y
  from=$(outer "$win")
  read -r l t w h <<< "$from"
  top=$(xprop -id "$win" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ',' | awk '{print $3}')
  x=$((l + w / 2)) y=$((t + top / 2))
  to="$((l + dx)) $((t + dy)) $w $h"
  xdotool mousemove "$x" "$y" mousedown 1
  for step in 1 2 3 4; do
    xdotool mousemove "$((x + dx * step / 4))" "$((y + dy * step / 4))"
  done
  xdotool mouseup 1
}

# stays_put WINDOW WHAT LATE: over 1.5 s, sampled every 0.1 s, the window's
# outer bounds stay at `to` (LATE: how many ms after its showing it was moved).
stays_put() {
  local win=$1 what=$2 late=$3 now
  for i in $(seq 15); do
    sleep 0.1
    now=$(outer "$win")
    [[ $now == "$to" ]] ||
      fail "$what moved back: $((i * 100)) ms after the user's move (made $late ms after it" \
        "showed) it stands at $now (left top width height); the user had moved it from $from to $to"
  done
  echo "ok: $what stayed where the user put it ($to, from $from; moved $late ms after it showed)"
}

# --- the menu window ------------------------------------------------------------
(cd "$disc" && PATH="$work/bin:$PATH" QT_QPA_PLATFORM=xcb exec ./TesselCD) &
app_pid=$!
main=$(first_shown TesselCD)
shown=$(now_ms)
drag_title "$main" -200 -150
late=$(($(now_ms) - shown))
stays_put "$main" "menu window" "$late"

# --- a dialog ------------------------------------------------------------------
menu_click "$main" Report
pubs=$(first_shown Publications)
shown=$(now_ms)
drag_title "$pubs" 250 -120
late=$(($(now_ms) - shown))
stays_put "$pubs" "publications dialog" "$late"
xdotool mousemove --window "$pubs" 140 280 click 1  # "Cancel"
wait_gone "$pubs" "publications dialog"

menu_click "$main" Exit
e2e_expect_exit
echo "ok: the menu window and a dialog moved right after showing stay where the user put them"
