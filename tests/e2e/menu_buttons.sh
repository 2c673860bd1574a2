# shellcheck shell=bash disable=SC2034  # the sizes are used by the scripts that source this
# The menu window's strip buttons, in the window's logical client
# coordinates (forms/main.ui: the strip at y 459, its buttons 65 x 25 at
# y 18 in it, every 71 pixels from x 17). The one place the scripts that
# press or read them take their positions from (sourced): the end-to-end
# scripts, the Wine check, scripts/check-clean-systems.sh and
# scripts/run-demo.sh.

menu_captions=(Report Viewer Photos Database Readme About "Explore CD" Exit)
menu_button_top=477
menu_button_width=65
menu_button_height=25
menu_button_y=$((menu_button_top + menu_button_height / 2))  # the centres' y: 489

# menu_button_left CAPTION: the button's left edge. An unknown caption
# fails, so a renamed button cannot be pressed at some other place.
menu_button_left() {
  local k
  for k in "${!menu_captions[@]}"; do
    if [[ ${menu_captions[k]} == "$1" ]]; then
      echo $((17 + 71 * k))
      return 0
    fi
  done
  echo "menu_buttons.sh: the menu has no button \"$1\"" >&2
  return 1
}

# menu_button_x CAPTION: the x of the button's centre (Readme 333, Exit 546).
menu_button_x() {
  local left
  left=$(menu_button_left "$1") || return 1
  echo $((left + menu_button_width / 2))
}

# menu_click WINDOW CAPTION: clicks the button on the menu window WINDOW,
# on a screen at 100 % (client pixels are logical pixels there).
menu_click() {
  local x
  x=$(menu_button_x "$2") || return 1
  xdotool mousemove --window "$1" "$x" "$menu_button_y" click 1
}
