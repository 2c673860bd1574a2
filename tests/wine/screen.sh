# shellcheck shell=bash disable=SC2034,SC2154  # wm_pid is for the caller, shots is the caller's
# The screen side of the Wine checks (sourced by check.sh and planting.sh):
# the private X server and window manager, finding Wine's windows by title,
# clicks and keys through XTEST, screenshots and reading text off them, and
# the menu window's buttons (tests/e2e/menu_buttons.sh, which comes with
# tests/e2e/common.sh). The check sets `work` (a scratch folder) and, when it
# keeps screenshots, `shots` (where they go) before sourcing.

# shellcheck source=tests/e2e/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/common.sh"

# start_screen: Xvfb and openbox; sets xvfb_pid and wm_pid. False when either
# does not come up.
start_screen() {
  e2e_start_xvfb 1280x1024x24 && e2e_start_wm
}

# wait_window TITLE [SECONDS]: the visible window with exactly that title (the
# first, if several); empty when none shows within the time.
wait_window() {
  timeout "${2:-15}" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true
}

visible() { xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }

# wait_gone WINDOW: true once the window is no longer on the screen.
wait_gone() {
  local _
  for _ in $(seq 100); do
    visible "$1" || return 0
    sleep 0.05
  done
  return 1
}

client_size() { xwininfo -id "$1" | awk '/^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print w " " h}'; }

# A window's own title as the window system has it (the one openbox shows).
window_title() {
  xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME([^)]*) = "\(.*\)"$/\1/p'
}

# click WINDOW X Y: a left click at client coordinates of a Wine window (its
# X window is the client area; openbox draws the frame).
click() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

# Keys go to the focused window through XTEST.
keys() {  # keys WINDOW KEY...
  local win=$1
  shift
  xdotool windowactivate --sync "$win" 2>/dev/null || true
  local k
  for k in "$@"; do
    xdotool key --delay 40 "$k"
    sleep 0.1
  done
}

# Away from every button, so no hover colour is in a screenshot.
mouse_away() { xdotool mousemove 1279 1023; }

# shot WINDOW NAME: a screenshot of the window's client area, kept as
# $shots/NAME.png; prints the file.
shot() {
  import -window "$1" "$shots/$2.png"
  echo "$shots/$2.png"
}

# Reading text off a screenshot. Wine draws the program's 8-point text
# without smoothing, its letters at uneven distances, a few of them touching;
# no single way of enlarging it gets every word past tesseract, so each part
# is read in several ways (the part is cut out, padded with white, as text
# that touches the edge is otherwise lost, made grey and enlarged) until one
# reading matches. A match allows a few wrong letters (see `near`): what the
# checks must tell apart differs in far more.
ocr_ways=(
  "-filter point -resize 300% -blur 0x1"
  "-filter point -resize 400%"
  "-filter point -resize 400% -blur 0x1.5"
  "-filter Lanczos -resize 400%"
  "-filter Mitchell -resize 300%"
  "-filter point -resize 600% -blur 0x2"
)

# ocr IMAGE GEOMETRY PSM WAY: the text tesseract reads in that part (WxH+X+Y)
# of the picture, enlarged the WAYth way; each reading is made once.
ocr() {
  local cache
  cache="$work/ocr/$(basename "$1" .png)-$2-$3-$4.txt"
  if [[ ! -f $cache ]]; then
    mkdir -p "$work/ocr"
    # shellcheck disable=SC2086  # the way is a list of options
    convert "$1" -crop "$2" +repage -colorspace Gray -bordercolor white -border 8 \
      ${ocr_ways[$4]} png:- | tesseract stdin stdout --psm "$3" >"$cache" 2>/dev/null || : >"$cache"
  fi
  cat "$cache"
}

# norm: letters and digits only, in lower case (what OCR and a file name
# are compared on; blanks and punctuation are where OCR differs most).
norm() { tr '[:upper:]' '[:lower:]' | tr -cd 'a-z0-9'; }

# near TEXT WANTED: true when some stretch of TEXT differs from WANTED (both
# normalised) in at most one letter in six (one at least): the edit distance
# of WANTED to the closest stretch of TEXT.
near() {
  awk -v t="$1" -v p="$2" 'BEGIN {
    m = length(p); n = length(t); if (m == 0) exit 0
    for (j = 0; j <= n; j++) prev[j] = 0
    for (i = 1; i <= m; i++) {
      cur[0] = i; c = substr(p, i, 1)
      for (j = 1; j <= n; j++) {
        d = prev[j - 1] + (substr(t, j, 1) != c)
        if (prev[j] + 1 < d) d = prev[j] + 1
        if (cur[j - 1] + 1 < d) d = cur[j - 1] + 1
        cur[j] = d
      }
      for (j = 0; j <= n; j++) prev[j] = cur[j]
    }
    best = m; for (j = 0; j <= n; j++) if (prev[j] < best) best = prev[j]
    allowed = int(m / 6); if (allowed < 1) allowed = 1
    exit !(best <= allowed)
  }'
}

# sees IMAGE GEOMETRY PSM TEXT: true when one reading of that part has TEXT in
# it.
sees() {
  local want way
  want=$(norm <<< "$4")
  for way in "${!ocr_ways[@]}"; do
    near "$(ocr "$1" "$2" "$3" "$way" | norm)" "$want" && return 0
  done
  return 1
}

# reading IMAGE GEOMETRY PSM: the first reading on one line, for messages.
reading() { ocr "$1" "$2" "$3" 0 | tr '\n' ' ' | sed 's/  */ /g; s/ $//'; }

# colours IMAGE GEOMETRY: how many different colours that part has.
colours() { convert "$1" -crop "$2" +repage -format '%k' info: 2>/dev/null || echo 0; }
