# shellcheck shell=bash disable=SC2034  # the variables set here are the caller's
# What the Wine checks (check.sh, planting.sh) share (sourced): their
# arguments, their output folder, the copy of the disc, the end of what they
# started and their last lines.
#
# A check sources this and calls wine_run_start first; from then on, its exit
# ends the program (app_pid), the Wine session of `prefix`, openbox (wm_pid)
# and Xvfb (xvfb_pid). It counts its failed checks in `failures` and ends
# with wine_run_end.

# wine_run_start NAME OUT_PATTERN EXE DISC_IMAGE_OR_TREE [OUT_DIR]: the
# check's arguments (a usage message and exit 2 without EXE and DISC). NAME
# begins the check's messages; OUT_DIR defaults to a new folder
# OUT_PATTERN.XXXXXX. Sets exe, disc_in, out, work ($out/work, emptied) and
# prefix ($out/prefix).
wine_run_start() {
  run_name=$1
  local pattern=$2
  shift 2
  if (($# < 2)); then
    echo "usage: $0 EXE DISC_IMAGE_OR_TREE [OUT_DIR]" >&2
    exit 2
  fi
  exe=$(realpath "$1")
  disc_in=$(realpath "$2")
  out=${3:-$(mktemp -d "$pattern.XXXXXX")}
  mkdir -p "$out"
  out=$(realpath "$out")
  [[ -f $exe ]] || wine_run_cannot "no program at $exe"
  [[ -e $disc_in ]] || wine_run_cannot "no disc at $disc_in"
  work="$out/work"
  prefix="$out/prefix"
  rm -rf "$work"
  mkdir -p "$work"
  xvfb_pid="" wm_pid="" app_pid=""
  failures=0
  trap wine_run_cleanup EXIT
}

# wine_run_cannot MESSAGE: the check cannot run (exit 2).
wine_run_cannot() {
  echo "$run_name: $*" >&2
  exit 2
}

# stop_program: ends a program that is still running (app_pid, the subshell
# that runs it, and its children).
stop_program() {
  [[ -n $app_pid ]] || return 0
  pkill -P "$app_pid" 2>/dev/null || true
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

wine_run_cleanup() {
  stop_program
  if [[ -d $prefix ]]; then WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true; fi
  if [[ -n $wm_pid ]]; then kill "$wm_pid" 2>/dev/null || true; fi
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}

# wine_copy_disc DIR: a copy of the disc in DIR (an image is extracted with
# xorriso, its log in $work/xorriso.log) with EXE at its root as TesselCD.exe,
# in place of a TesselCD.exe of any letter case there. False when the image
# does not extract.
wine_copy_disc() {
  local dir=$1
  if [[ -f $disc_in ]]; then
    xorriso -osirrox on -indev "$disc_in" -extract / "$dir" >"$work/xorriso.log" 2>&1 || return 1
    # The image's files are read-only; the program is put in its place below.
    chmod -R u+w "$dir"
  else
    mkdir -p "$dir"
    cp -r "$disc_in"/. "$dir"/
  fi
  find "$dir" -mindepth 1 -maxdepth 1 -iname TesselCD.exe -delete
  cp "$exe" "$dir/TesselCD.exe"
}

# wine_run_end DIR...: the check's last lines. After a failed check,
# "NAME: N check(s) FAILED (logs: ...)" and exit 1, everything kept. Else the
# Wine session ends, the DIRs (the prefix, the disc copy) are removed unless
# TESSEL_WINE_KEEP=1, and "NAME: all checks passed".
wine_run_end() {
  if ((failures > 0)); then
    echo "$run_name: $failures check(s) FAILED (logs: $work)"
    exit 1
  fi
  if [[ ${TESSEL_WINE_KEEP:-} != 1 ]]; then
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    rm -rf "$@"
  fi
  echo "$run_name: all checks passed"
}
