#!/usr/bin/env bash
# Usage: wayland_only.sh PROGRAM DEMO_DISC [SCREENSHOT]
#
# The program in a Wayland-only session: no X server at all, only Weston's
# headless back end on a private socket. The program must pick Wayland by
# itself, make its toplevel "TesselCD", attach and commit a first buffer that
# the compositor configured, and keep running. Its protocol traffic
# (WAYLAND_DEBUG) is the evidence, and Weston's screenshooter shows the
# window with its background picture (saved as SCREENSHOT when given).
set -euo pipefail

# shellcheck source=tests/e2e/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
e2e_arguments "$@"
screenshot=${3:-}
e2e_setup
weston_pid=""
e2e_cleanup_more() {
  [[ -z "$weston_pid" ]] || kill "$weston_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
# The checks after the start each report and go on; the script fails at the end.
failures=0
fail_later() { e2e_report "$@"; failures=$((failures + 1)); }

for tool in weston weston-screenshooter; do
  command -v "$tool" >/dev/null || fail "$tool is missing (Debian package weston)"
done
e2e_copy_disc "$demo" "$program" "$work/disc"

runtime="$work/runtime"
mkdir -m 700 "$runtime"
socket=tessel-wayland
env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" HOME="$work" \
  weston --backend=headless-backend.so --use-pixman --socket="$socket" --width=1280 --height=1024 \
  --idle-time=0 --no-config --debug >"$work/weston.log" 2>&1 &
weston_pid=$!
e2e_wait 100 0.05 test -S "$runtime/$socket" || { cat "$work/weston.log" >&2; fail "Weston did not start"; }

# Nothing of X: no DISPLAY, and no X socket to fall back to.
(cd "$work/disc" && exec env -i PATH="$work/bin:/usr/bin:/bin" HOME="$work" LANG=C.UTF-8 \
  XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" WAYLAND_DEBUG=client \
  ./TesselCD >"$work/app.out" 2>"$work/app.log") &
app_pid=$!

# The first frame: a buffer attached to the toplevel's surface and committed
# after the compositor's configure was acknowledged.
shown=0
for _ in $(seq 300); do
  kill -0 "$app_pid" 2>/dev/null || break
  if grep -q 'xdg_toplevel@[0-9]*\.set_title("TesselCD")' "$work/app.log" &&
    grep -q 'xdg_surface@[0-9]*\.ack_configure' "$work/app.log" &&
    grep -q 'wl_surface@[0-9]*\.attach(wl_buffer@' "$work/app.log" &&
    grep -q 'wl_surface@[0-9]*\.commit()' "$work/app.log"; then
    shown=1
    break
  fi
  sleep 0.1
done

if ! kill -0 "$app_pid" 2>/dev/null; then
  status=0
  wait "$app_pid" || status=$?
  app_pid=""
  fail_later "the program ended (exit status $status) instead of showing its window"
  tail -n 20 "$work/app.log" >&2
elif ((shown == 0)); then
  fail_later "no toplevel TesselCD with a committed buffer within 30 s"
  grep -E 'get_toplevel|set_title|attach|configure' "$work/app.log" | head -n 20 >&2 || true
else
  echo "the program made its toplevel \"TesselCD\" on Wayland and committed its first buffer"
  grep -q 'wl_compositor@' "$work/app.log" || fail_later "no Wayland compositor in the protocol log"
  if grep -qi 'xcb\|could not connect to display' "$work/app.log"; then
    fail_later "the program tried X11"
  fi
fi

# What the compositor shows: the background picture has thousands of colours.
if ((shown == 1)); then
  shot=""
  for _ in $(seq 20); do
    sleep 0.5
    rm -f "$work"/wayland-screenshot-*.png
    (cd "$work" && env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" \
      timeout 10 weston-screenshooter >/dev/null 2>&1) || true
    shot=$(find "$work" -maxdepth 1 -name 'wayland-screenshot-*.png' | head -n 1)
    [[ -n "$shot" ]] || continue
    colours=$(identify -format '%k' "$shot" 2>/dev/null || echo 0)
    ((colours >= 1000)) && break
  done
  if [[ -z "$shot" ]]; then
    fail_later "Weston's screenshooter took no picture"
  elif ((colours < 1000)); then
    fail_later "the compositor shows no background picture ($colours colours)"
  else
    echo "the compositor shows the window with its background picture ($colours colours)"
  fi
  if [[ -n "$screenshot" && -n "$shot" ]]; then
    mkdir -p "$(dirname "$screenshot")"
    cp "$shot" "$screenshot"
    echo "screenshot: $screenshot"
  fi
fi

((failures == 0)) || exit 1
echo "PASS: Wayland-only start"
