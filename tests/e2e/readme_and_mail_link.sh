#!/usr/bin/env bash
# End to end under a real X server: starts the program on a fresh copy of the
# demo disc with a stub xdg-open that records its arguments, clicks "Readme"
# and the about box's first mail link, and checks what reached the shell.
# Usage: readme_and_mail_link.sh PROGRAM DEMO_DISC_DIR
set -euo pipefail
# shellcheck source=tests/e2e/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
e2e_arguments "$@"
e2e_setup
disc="$work/Disc Copy #1"
e2e_copy_disc "$demo" "$program" "$disc"
e2e_start_xvfb 1024x768x24 || fail "Xvfb did not start"
e2e_start_program --

menu_click "$main" Readme
wait_for_line "$disc/readme.txt"

# "About", then the first mail link of its contact box.
menu_click "$main" About
about=$(wait_window "About TesselCD")
xdotool mousemove --window "$about" 52 236 click 1
wait_for_line "mailto:cd@veltra.example.org"

# "Ok" closes the box; "Exit" ends the program with exit code 0.
xdotool mousemove --window "$about" 118 442 click 1
wait_title_gone "About TesselCD"
menu_click "$main" Exit
e2e_expect_exit

[[ $(wc -l < "$work/opened") -eq 2 ]] || fail "unexpected extra hand-offs"
echo "ok: readme and mail link reached the shell as single arguments"
