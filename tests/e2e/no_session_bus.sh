#!/usr/bin/env bash
# End to end without a D-Bus session bus (no DBUS_SESSION_BUS_ADDRESS, no
# $XDG_RUNTIME_DIR/bus): the program starts under a private X server, shows
# its window and ends on "Exit", and nothing it started is left running (the
# D-Bus library's autolaunch would leave dbus-launch and a dbus-daemon
# behind) and nothing is written under $HOME/.dbus.
# Usage: no_session_bus.sh PROGRAM DEMO_DISC_DIR
set -euo pipefail
# shellcheck source=tests/e2e/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
e2e_arguments "$@"
if ! command -v dbus-launch >/dev/null; then
  e2e_tools_missing "dbus-launch missing, so no bus could be started here anyway"
fi

# Every process started from the program inherits this mark in its environment.
mark="TESSEL_E2E_MARK=no-session-bus-$$-$RANDOM"
marked() {  # the processes that carry the mark, one "PID COMMAND" a line
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    if { tr '\0' '\n' <"$environ"; } 2>/dev/null | grep -qxF "$mark"; then
      echo "$pid $({ tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null)"
    fi
  done
}
e2e_cleanup_more() {
  local pid _
  while read -r pid _; do kill "$pid" 2>/dev/null || true; done < <(marked)
}
e2e_setup

disc="$work/disc"
e2e_copy_disc "$demo" "$program" "$disc"
mkdir -p "$work/home"
e2e_start_xvfb 1024x768x24 || fail "Xvfb did not start"

e2e_start_program -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR HOME="$work/home" "$mark"
menu_click "$main" Exit
e2e_expect_exit

left=$(marked)
[[ -z $left ]] || fail "left running after the program ended:"$'\n'"$left"
[[ ! -e $work/home/.dbus ]] || fail "wrote $work/home/.dbus: $(find "$work/home/.dbus")"
echo "PASS: no session bus started, nothing left running"
