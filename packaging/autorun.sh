#!/bin/sh
# Starts TesselCD from the disc root (the folder this script lives in): the
# program finds its background picture in the current folder, so it has to
# start there. Run it as "sh autorun.sh" when the disc does not let it run
# directly. When the program cannot be started, says why and what to do, on
# the terminal and, on a desktop, in a message window.
#
# The program replaces this script (exec), so whoever started the script
# holds the program's own process: what could stop it from starting is
# looked at before, as the program's exit status cannot be looked at after.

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

# True when the program file carries an execute permission bit (for anyone).
has_execute_bit() {
  [ -n "$(find "$program" -prune \( -perm -100 -o -perm -010 -o -perm -001 \) -print 2>/dev/null)" ]
}

# True when the disc's mount does not let programs run (noexec), as the
# system's mount table says: the longest mount point that holds the disc.
mounted_noexec() {
  options=""
  if command -v findmnt >/dev/null 2>&1; then
    options=$(findmnt -n -o OPTIONS --target "$disc" 2>/dev/null)
  elif [ -r /proc/self/mounts ]; then
    options=$(awk -v d="$disc" '
      { m = $2; gsub(/\\040/, " ", m) }
      (d == m || index(d, (m == "/" ? "/" : m "/")) == 1) && length(m) >= best { best = length(m); o = $4 }
      END { print o }' /proc/self/mounts)
  fi
  case ",$options," in
    *,noexec,*) return 0 ;;
  esac
  return 1
}

if [ ! -x "$program" ]; then
  # A permission bit that is set but does not count means a noexec mount.
  if has_execute_bit; then
    tell "$(noexec_message)"
  else
    tell "$(no_permission_message)"
  fi
  exit 1
fi
# Where the permission is there but the mount would still refuse to run it.
if mounted_noexec; then
  tell "$(noexec_message)"
  exit 126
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

# Missing libraries end the start in the loader (status 127), or in Qt when
# no platform plugin would load (an abort): their messages say what failed
# but not what to do. So they are looked for first, with the status the
# loader would have ended with.
missing=$(missing_libraries)
if [ -n "$missing" ]; then
  tell "$(missing_message "${missing% }")"
  exit 127
fi

exec "$program" "$@"
