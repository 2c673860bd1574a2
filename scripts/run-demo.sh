#!/usr/bin/env bash
# Usage: scripts/run-demo.sh   (build and run the demo disc; with no $DISPLAY, screenshot it)
#
# Builds TesselCD and the demo disc in build/ (or $BUILD_DIR) and starts the
# program from the disc's top folder. Without a display it runs the program on
# a private Xvfb, saves build/screenshots/main-window.png and ends it again.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$repo/build}"
# shellcheck source=scripts/deps.sh
source "$repo/scripts/deps.sh"
# shellcheck source=tests/e2e/menu_buttons.sh
source "$repo/tests/e2e/menu_buttons.sh"

# Seconds to wait for the menu window, and for it to paint once it is there.
WINDOW_TIMEOUT="${WINDOW_TIMEOUT:-30}"
PAINT_DELAY="${PAINT_DELAY:-1.5}"

packages="$BUILD_PACKAGES $RUN_PACKAGES"
[[ -n "${DISPLAY:-}" ]] || packages+=" $HEADLESS_PACKAGES"
# shellcheck disable=SC2086  # word splitting of the package list is intended
ensure_packages $packages

echo "==> Configuring $build"
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSEL_BUILD_TESTS=OFF -DTESSEL_BUILD_BENCH=OFF
echo "==> Building the program and the demo disc"
cmake --build "$build" -j"$(nproc)" --target disc tesselcd-screenshot

disc="$build/disc"
if [[ -n "${DISPLAY:-}" ]]; then
  echo "==> Starting $disc/TesselCD"
  cd "$disc"
  exec ./TesselCD
fi

# --- headless: a private X server, one screenshot, then tidy up -------------
shots="$build/screenshots"
mkdir -p "$shots"
app_log="$shots/tesselcd.log"
work="$(mktemp -d)"
xvfb_pid=""
app_pid=""

stop_process() {  # stop_process PID SECONDS: TERM, wait, then KILL
  local pid="$1" grace="$2" i
  kill -0 "$pid" 2>/dev/null || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for ((i = 0; i < grace * 10; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# shellcheck disable=SC2317  # called by the trap
cleanup() {
  [[ -z "$app_pid" ]] || stop_process "$app_pid" 3
  [[ -z "$xvfb_pid" ]] || stop_process "$xvfb_pid" 3
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "run-demo: $*" >&2
  if [[ -s "$app_log" ]]; then
    echo "--- last lines of $app_log ---" >&2
    tail -n 20 "$app_log" >&2
  fi
  exit 1
}

# Xvfb picks a free display number itself and writes it to fd 3 when ready.
echo "==> Starting a virtual X server (1280x1024x24)"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for ((i = 0; i < 100; i++)); do
  [[ -s "$work/display" ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  sleep 0.1
done
[[ -s "$work/display" ]] || fail "Xvfb did not report a display number"
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
export QT_QPA_PLATFORM=xcb
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
echo "    display $DISPLAY"

echo "==> Starting TesselCD in $disc (output in $app_log)"
(cd "$disc" && exec ./TesselCD) >"$app_log" 2>&1 &
app_pid=$!

# Wait in short slices so that a program that dies early is noticed at once.
window=""
deadline=$((SECONDS + WINDOW_TIMEOUT))
while [[ -z "$window" ]] && ((SECONDS < deadline)) && kill -0 "$app_pid" 2>/dev/null; do
  if windows="$(timeout 1 xdotool search --sync --onlyvisible --name '^TesselCD$')"; then
    window="${windows%%$'\n'*}"
  fi
done
if [[ -z "$window" ]]; then
  if kill -0 "$app_pid" 2>/dev/null; then
    fail "no window titled TesselCD appeared within ${WINDOW_TIMEOUT}s"
  fi
  wait "$app_pid" && status=0 || status=$?
  app_pid=""
  fail "TesselCD exited (status $status) before its window appeared"
fi
sleep "$PAINT_DELAY"

shot="$shots/main-window.png"
"$build/tools/screenshot/tesselcd-screenshot" "$shot" "$window" ||
  fail "could not take the screenshot of window $window"
echo "==> Saved the menu window's screenshot to $shot"

# End it as a user would: press "Exit", which ends the program with exit
# code 0.
menu_click "$window" Exit 2>/dev/null || true
for ((i = 0; i < 30; i++)); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$app_pid" 2>/dev/null; then
  echo "    TesselCD did not end on Exit; ending it"
else
  echo "==> TesselCD ended"
fi
stop_process "$app_pid" 3
app_pid=""
exit 0
