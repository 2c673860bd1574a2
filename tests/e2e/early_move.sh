#!/usr/bin/env bash
# End to end under a real X server with a window manager (openbox): a window
# the user moves at once, within a tenth of a second of its showing, stays
# where the user put it. The program places each window once, when it first
# shows (at the places windows_and_keyboard.sh checks); a move that comes
# right after must not be undone by it. Checked for the menu window and for
# the publications dialog.
#
# The move is a drag of the title bar with the pointer (XTEST), which is what
# openbox itself treats as a user's move (its Move action). Moving the window
# with a configure request (xdotool windowmove) would be a client's request
# instead, which the window manager may place by its own rules, and moving the
# frame directly would bypass the window manager. The drag and the samples
# after it are early_drag.py's: one process, quick enough on a busy machine.
# Usage: early_move.sh PROGRAM DEMO_DISC_DIR
set -euo pipefail
# shellcheck source=tests/e2e/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
e2e_arguments "$@"
e2e_require Xvfb openbox xdotool xwininfo xprop /usr/bin/python3

e2e_setup
disc="$work/disc"
e2e_copy_disc "$demo" "$program" "$disc"
e2e_start_xvfb 1280x1024x24 || fail "Xvfb did not start"
e2e_start_wm || fail "openbox did not start"

# early_drag TITLE LEFT TOP DX DY: early_drag.py, started before the window is asked
# for, so that it is waiting when the window shows.
drag_pid=""
early_drag() {
  /usr/bin/python3 "$e2e_dir/early_drag.py" "$@" &
  drag_pid=$!
}
e2e_cleanup_more() {
  if [[ -n $drag_pid ]]; then kill "$drag_pid" 2>/dev/null || true; fi
}
# Both windows are tried; the script fails at the end when either moved back.
moved_back=()
drag_result() {  # drag_result WHAT
  local status=0
  wait "$drag_pid" || status=$?
  drag_pid=""
  case $status in
    0) ;;
    1) moved_back+=("$1") ;;
    *) fail "$1 could not be moved (above)" ;;
  esac
}

# --- the menu window ------------------------------------------------------------
early_drag TesselCD 303 256 -200 -150
e2e_start_program --
drag_result "the menu window"

# --- a dialog ------------------------------------------------------------------
early_drag Publications 309 191 250 -120
menu_click "$main" Report
drag_result "the publications dialog"
pubs=$(wait_window Publications)
xdotool mousemove --window "$pubs" 140 280 click 1  # "Cancel"
wait_gone "$pubs" "publications dialog"

menu_click "$main" Exit
e2e_expect_exit
if ((${#moved_back[@]} > 0)); then
  fail "did not stay where the user put them right after they showed: ${moved_back[*]} (above)"
fi
echo "ok: the menu window and a dialog moved right after showing stay where the user put them"
