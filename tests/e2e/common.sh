# shellcheck shell=bash
# Shared by the end-to-end scripts (sourced). They set `work` (a scratch
# folder) before sourcing this.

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
