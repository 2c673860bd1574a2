#!/bin/sh
# Starts TesselCD from the disc root (the folder this script lives in): the
# program finds its background picture in the current folder, so it has to
# start there. Run it as "sh autorun.sh" when the disc does not let it run
# directly. When the program cannot be started, says why and what to do, on
# the terminal and, on a desktop, in a message window.

title="Tessel Interactive CD"

disc=$(CDPATH='' cd -- "$(dirname -- "$0")" && pwd -P) || {
  echo "autorun.sh: cannot find the folder of $0" >&2
  exit 1
}
cd "$disc" || exit 1

tell() {
  printf '%s\n' "$1" >&2
  [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || return 0
  if command -v zenity >/dev/null 2>&1; then
    zenity --error --no-wrap --title="$title" --text="$1" >/dev/null 2>&1 && return 0
  fi
  if command -v notify-send >/dev/null 2>&1; then
    notify-send --urgency=critical "$title" "$1" >/dev/null 2>&1 && return 0
  fi
  if command -v xmessage >/dev/null 2>&1; then
    xmessage -center "$1" >/dev/null 2>&1 &
  fi
  return 0
}

# The mount point of the disc, for the remount advice.
mount_point() {
  if command -v findmnt >/dev/null 2>&1; then
    findmnt -n -o TARGET --target "$disc" 2>/dev/null && return 0
  fi
  df -P "$disc" 2>/dev/null | awk 'NR == 2 { print $NF }'
}

copy_advice() {
  printf '  - copy the disc to a folder and start it there:\n'
  printf '      cp -R "%s" "$HOME/TesselCD"\n' "$disc"
  printf '      cd "$HOME/TesselCD" && chmod +x TesselCD autorun.sh && ./autorun.sh\n'
}

noexec_message() {
  printf 'TesselCD cannot be started from %s:\n' "$disc"
  printf 'the disc is mounted without permission to run programs (noexec).\n\n'
  printf 'To start it, either\n'
  copy_advice
  printf '  - or mount the disc again with permission to run programs:\n'
  printf '      sudo mount -o remount,exec "%s"\n' "$(mount_point)"
  printf '    and start %s/autorun.sh again.\n' "$disc"
}

no_permission_message() {
  printf 'TesselCD cannot be started from %s:\n' "$disc"
  printf 'the program file has lost its permission to run (the disc was read\n'
  printf 'without its Linux file permissions, or copied without them).\n\n'
  printf 'To start it,\n'
  copy_advice
}

program=./TesselCD
if [ ! -f "$program" ]; then
  tell "TesselCD cannot be started: there is no program \"TesselCD\" in $disc."
  exit 1
fi

if [ ! -x "$program" ]; then
  # A permission bit that is set but does not count means a noexec mount.
  case $(ls -l "$program" 2>/dev/null) in
    ???x* | ??????x* | ?????????x*) tell "$(noexec_message)" ;;
    *) tell "$(no_permission_message)" ;;
  esac
  exit 1
fi

# The libraries that the program or its X11 and Wayland plugins need and this
# system lacks; the disc carries all but those every desktop has.
missing_libraries() {
  command -v ldd >/dev/null 2>&1 || return 0
  for object in "$program" linux-libraries/plugins/platforms/*.so; do
    [ -f "$object" ] || continue
    ldd "$object" 2>/dev/null | awk '$2 == "=>" && $3 == "not" { print $1 }'
  done | sort -u | tr '\n' ' '
}

missing_message() {
  printf 'TesselCD cannot be started from %s:\n' "$disc"
  printf 'this system lacks libraries that the disc expects every Linux desktop\n'
  printf 'to have:\n\n  %s\n\n' "$1"
  printf 'Install the packages that provide them with the system'"'"'s package\n'
  printf 'manager (on Debian and Ubuntu, "apt-file search NAME" tells which), or\n'
  printf 'start the disc on a desktop computer, then start %s/autorun.sh again.\n' "$disc"
}

"$program" "$@"
status=$?
if [ "$status" -eq 126 ]; then
  # The shell could not run it after all: the kernel refused the mount.
  tell "$(noexec_message)"
elif [ "$status" -eq 127 ] || [ "$status" -gt 128 ]; then
  # The loader's own message (127) or Qt's, when no platform plugin would
  # load (an abort), says what failed but not what to do.
  missing=$(missing_libraries)
  [ -z "$missing" ] || tell "$(missing_message "${missing% }")"
fi
exit "$status"
