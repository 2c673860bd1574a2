# shellcheck shell=bash disable=SC2034  # main, the pids and the arguments are for the scripts
# Shared by the end-to-end scripts (sourced): the scratch folder, the private
# X server and window manager, the one way a script fails and cleans up, and
# the waits on what can be seen (a window, a file, a process).
#
# A script sources this, takes its arguments with e2e_arguments and its tools
# with e2e_require, then calls e2e_setup, which makes the scratch folder
# `work` and sets the trap that ends the program (app_pid), the window
# manager (wm_pid) and the X server (xvfb_pid) and removes `work`. A script
# with more to clean up defines e2e_cleanup_more; one whose failures name a
# place sets `where`. The menu window's buttons (menu_buttons.sh) come with it.

# The scripts' folder, with their helpers (atspi_tree.py, early_drag.py).
e2e_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# shellcheck source=tests/e2e/menu_buttons.sh
source "$e2e_dir/menu_buttons.sh"

# e2e_arguments "$@": the two arguments every script starts with, PROGRAM
# (the program to start) and DEMO_DISC_DIR, as `program` and `demo`; without
# them the script ends with exit status 2.
e2e_arguments() {
  if (($# < 2)); then
    echo "usage: $0 PROGRAM DEMO_DISC_DIR ... (see the script's first lines)" >&2
    exit 2
  fi
  program=$1 demo=$2
}

# e2e_report MESSAGE...: the failure's report, with what reached the stub
# xdg-open so far.
e2e_report() {
  echo "FAIL${where:+ ($where)}: $*" >&2
  if [[ -s ${work:-}/opened ]]; then
    { echo "recorded:"; cat "$work/opened"; } >&2
  fi
}

fail() {  # fail MESSAGE...: report and end the script
  e2e_report "$@"
  exit 1
}

# e2e_stop: ends the program, the window manager and the X server started so
# far (a script that starts a new X server for each screen calls it).
e2e_stop() {
  local pid
  local -a ended=()
  for pid in "${app_pid:-}" "${wm_pid:-}" "${xvfb_pid:-}"; do
    if [[ -n $pid ]] && kill "$pid" 2>/dev/null; then ended+=("$pid"); fi
  done
  # Each is gone before the script goes on, so that the next screen's X
  # server, window manager and program start beside nothing of this one's
  # (seen twice: openbox or the menu window not up within 20 s on the screen
  # after another, the old X server perhaps still ending).
  for pid in "${ended[@]}"; do wait "$pid" 2>/dev/null || true; done
  app_pid="" wm_pid="" xvfb_pid=""
}

e2e_cleanup() {
  e2e_stop
  if declare -F e2e_cleanup_more >/dev/null; then e2e_cleanup_more; fi
  [[ -n ${work:-} ]] && rm -rf "$work"
  return 0
}

e2e_setup() {
  work=$(mktemp -d)
  app_pid="" wm_pid="" xvfb_pid=""
  trap e2e_cleanup EXIT
}

# e2e_wait STEPS SECONDS COMMAND...: true as soon as COMMAND succeeds, trying
# it STEPS times SECONDS apart; false when it never does.
e2e_wait() {
  local steps=$1 pause=$2
  shift 2
  for _ in $(seq "$steps"); do
    "$@" && return 0
    sleep "$pause"
  done
  "$@"
}

# e2e_tools_missing WHAT: a script whose tools are not installed here. It is
# skipped ("SKIP: ", which ctest reports as skipped), except under the test
# command (scripts/test-all.sh exports TESSEL_REQUIRE_TOOLS=1), which
# installs every tool the tests use: there a missing tool is a failure.
e2e_tools_missing() {
  if [[ -n ${TESSEL_REQUIRE_TOOLS:-} ]]; then
    echo "FAIL: $1 (TESSEL_REQUIRE_TOOLS is set: the test command installs them)" >&2
    exit 1
  fi
  echo "SKIP: $1"
  exit 0
}

# e2e_require TOOL...: each TOOL (a command, or a program's path) is here;
# else the script ends as e2e_tools_missing says ("TOOL missing").
e2e_require() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || e2e_tools_missing "$tool missing"
  done
}

# e2e_copy_disc DEMO_DISC PROGRAM DISC: a fresh copy of the demo disc with the
# program at its root, and a stub xdg-open in $work/bin that appends each of
# its arguments as a line to $work/opened.
e2e_copy_disc() {
  local demo=$1 program=$2 disc=$3
  mkdir -p "$disc" "$work/bin"
  cp -r "$demo"/. "$disc"/
  cp "$program" "$disc/TesselCD"
  cat >"$work/bin/xdg-open" <<STUB
#!/bin/sh
for a in "\$@"; do printf '%s\n' "\$a" >> "$work/opened"; done
STUB
  chmod +x "$work/bin/xdg-open"
}

# e2e_start_xvfb SCREEN: a private X server on a display number it picks
# itself (-displayfd); exports DISPLAY and sets xvfb_pid. False when it does
# not come up.
e2e_start_xvfb() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  e2e_wait 100 0.05 test -s "$work/display" || return 1
  DISPLAY=":$(head -n 1 "$work/display")"
  export DISPLAY
}

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wm_up_or_ended() { wm_running || ! kill -0 "$wm_pid" 2>/dev/null; }

# e2e_start_wm: openbox on the X server, once it has announced itself as the
# window manager (_NET_SUPPORTING_WM_CHECK); sets wm_pid. False when it does
# not come up.
e2e_start_wm() {
  local attempt
  for attempt in 1 2 3; do
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    # It can take seconds on a busy machine (seen once: not up within 5 s, on
    # a 2560 x 2048 screen); the wait ends as soon as it is up.
    e2e_wait 400 0.05 wm_up_or_ended
    wm_running && return 0
    if kill -0 "$wm_pid" 2>/dev/null; then
      echo "openbox is running on $DISPLAY but has not announced itself" >&2
      break
    fi
    # Now and then openbox ends at once, failing to open the display while
    # the X server runs (seen a few times in a few dozen runs): it is
    # started again.
    echo "openbox has ended (attempt $attempt): $(tail -n 1 "$work/openbox.log")" >&2
    wait "$wm_pid" 2>/dev/null || true
    wm_pid=""
  done
  if [[ -n ${xvfb_pid:-} ]] && ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "the X server on $DISPLAY has ended" >&2
  fi
  return 1
}

# e2e_start_program [ENV-ARGUMENT...] [-- PROGRAM-ARGUMENT...]: starts the
# program on the disc copy `disc` under X (with the stub xdg-open first in
# PATH and the environment changed by env(1)'s ENV-ARGUMENTs), sets app_pid,
# and waits for its menu window, whose id it puts in `main`.
e2e_start_program() {
  local -a env_args=()
  while (($# > 0)) && [[ $1 != -- ]]; do
    env_args+=("$1")
    shift
  done
  (($# > 0)) && shift
  (cd "$disc" && exec env "${env_args[@]}" PATH="$work/bin:$PATH" QT_QPA_PLATFORM=xcb ./TesselCD "$@") &
  app_pid=$!
  # The menu shows within a fraction of a second; the long bound is for a
  # machine busy with other builds (seen once: not within 20 s with both
  # cores taken), and ends as soon as the window is there.
  main=$(timeout 60 xdotool search --sync --onlyvisible --name '^TesselCD$' | head -1) ||
    fail "main window never appeared"
}

# e2e_expect_exit: the program ends (on "Exit") with exit code 0.
program_ended() { ! kill -0 "$app_pid" 2>/dev/null; }

e2e_expect_exit() {
  e2e_wait 100 0.05 program_ended || fail "program did not end on Exit"
  local status=0
  wait "$app_pid" || status=$?
  app_pid=""
  [[ $status -eq 0 ]] || fail "exit code $status"
}

# wait_for_line TEXT: the stub xdg-open received TEXT as one argument.
wait_for_line() {
  e2e_wait 200 0.05 grep -qxF -- "$1" "$work/opened" 2>/dev/null || fail "never received: $1"
}

# "LEFT TOP WIDTH HEIGHT" of a window's outer bounds (device pixels): its
# client area grown by the frame extents the window manager reports.
outer() {
  local info l r t b x y w h
  info=$(xwininfo -id "$1")
  x=$(awk '/Absolute upper-left X/ {print $4}' <<< "$info")
  y=$(awk '/Absolute upper-left Y/ {print $4}' <<< "$info")
  w=$(awk '/^ *Width:/ {print $2}' <<< "$info")
  h=$(awk '/^ *Height:/ {print $2}' <<< "$info")
  read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ',')
  echo "$((x - ${l:-0})) $((y - ${t:-0})) $((w + ${l:-0} + ${r:-0})) $((h + ${t:-0} + ${b:-0}))"
}

client_size() { xwininfo -id "$1" | awk '/^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print w " " h}'; }

# The waits below give up only after 20 s: on a machine busy with builds the
# window manager can take seconds to act.
wait_window() {  # wait_window TITLE -> window id
  timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -1 || fail "no window \"$1\""
}

window_hidden() { ! xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }
title_hidden() { ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }

wait_gone() {  # wait_gone WINDOW WHAT
  e2e_wait 400 0.05 window_hidden "$1" && return 0
  # What the window manager had active and where the keyboard was, for the
  # failure's report.
  fail "$2 did not close (active: $(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed 's/.*# //')," \
    "focus: $(xdotool getwindowfocus 2>/dev/null), the window: $1)"
}

wait_title_gone() {  # wait_title_gone TITLE: no window of that title shows
  e2e_wait 200 0.05 title_hidden "$1" || fail "\"$1\" did not close"
}
