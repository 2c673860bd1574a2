#!/usr/bin/env bash
# End to end under a real X server: starts the program on a fresh copy of the
# demo disc with a stub xdg-open that records its arguments, clicks "Readme"
# and the about box's first mail link, and checks what reached the shell.
# Usage: readme_and_mail_link.sh PROGRAM DEMO_DISC_DIR
set -euo pipefail
program=$1
demo=$2

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; [[ -f $work/opened ]] && { echo "recorded:"; cat "$work/opened"; } >&2; exit 1; }

# shellcheck source=tests/e2e/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
# shellcheck source=tests/e2e/menu_buttons.sh
source "$(dirname "${BASH_SOURCE[0]}")/menu_buttons.sh"
disc="$work/Disc Copy #1"
e2e_copy_disc "$demo" "$program" "$disc"
e2e_start_xvfb 1024x768x24 || fail "Xvfb did not start"

(cd "$disc" && PATH="$work/bin:$PATH" QT_QPA_PLATFORM=xcb exec ./TesselCD) &
app_pid=$!

main=$(timeout 20 xdotool search --sync --onlyvisible --name '^TesselCD$' | head -1) || fail "main window never appeared"

wait_for_line() {  # wait_for_line TEXT
  for _ in $(seq 100); do
    grep -qxF -- "$1" "$work/opened" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "never received: $1"
}

menu_click "$main" Readme
wait_for_line "$disc/readme.txt"

# "About", then the first mail link of its contact box.
menu_click "$main" About
about=$(timeout 10 xdotool search --sync --onlyvisible --name '^About TesselCD$' | head -1) || fail "about box never appeared"
xdotool mousemove --window "$about" 52 236 click 1
wait_for_line "mailto:cd@veltra.example.org"

# "Ok" closes the box; "Exit" ends the program with exit code 0.
xdotool mousemove --window "$about" 118 442 click 1
for _ in $(seq 100); do
  xdotool search --onlyvisible --name '^About TesselCD$' >/dev/null 2>&1 || break
  sleep 0.1
done
xdotool search --onlyvisible --name '^About TesselCD$' >/dev/null 2>&1 && fail "Ok did not close the about box"
menu_click "$main" Exit
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "program did not end on Exit"
wait "$app_pid"; status=$?
app_pid=""
[[ $status -eq 0 ]] || fail "exit code $status"

[[ $(wc -l < "$work/opened") -eq 2 ]] || fail "unexpected extra hand-offs"
echo "ok: readme and mail link reached the shell as single arguments"
