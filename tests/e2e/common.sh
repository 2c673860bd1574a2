# shellcheck shell=bash
# Shared by the end-to-end scripts (sourced). They set `work` (a scratch
# folder) and define `fail MESSAGE` before sourcing this.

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
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
  [[ -s $work/display ]] || return 1
  DISPLAY=":$(head -n 1 "$work/display")"
  export DISPLAY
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

wait_gone() {  # wait_gone WINDOW WHAT
  for _ in $(seq 400); do
    xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable' || return 0
    sleep 0.05
  done
  # What the window manager had active and where the keyboard was, for the
  # failure's report.
  fail "$2 did not close (active: $(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed 's/.*# //')," \
    "focus: $(xdotool getwindowfocus 2>/dev/null), the window: $1)"
}
