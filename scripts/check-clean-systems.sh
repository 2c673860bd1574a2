#!/usr/bin/env bash
# Usage: scripts/check-clean-systems.sh   (as root; run by scripts/test-all.sh)
#
# Proves that the disc image starts where nothing of ours is installed. It
# makes clean Debian 13, 12 and 11 systems with debootstrap (minbase) from
# the Debian mirror that apt on this machine uses, installs in them only the
# system libraries of packaging/system-libraries.txt (nothing of Qt, ICU or
# libjpeg), extracts the built image into each, and starts its autorun.sh on
# a private Xvfb with a stub xdg-open that records what it is given: the
# window "TesselCD" must show its background picture, "Readme" must reach the
# stub with the disc's readme, and "Exit" must end the program with exit code
# 0. One more run on the last of them (Debian 11) without libX11 must end in
# autorun.sh's message about the missing library.
#
# The systems are kept in $BUILD_DIR/clean-systems and reused by later runs.
#   BUILD_DIR        build folder (default build/); the image is built there
#   CLEAN_SYSTEMS    the suites to try (default "trixie bookworm bullseye")
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$repo/build}"
suites="${CLEAN_SYSTEMS:-trixie bookworm bullseye}"
roots="$build/clean-systems"
image="$build/TesselCD-demo.iso"
system_list="$repo/packaging/system-libraries.txt"
screenshot="$build/tools/screenshot/tesselcd-screenshot"

# shellcheck source=tests/e2e/menu_buttons.sh
source "$repo/tests/e2e/menu_buttons.sh"

log() { printf '%s\n' "$*"; }
die() { printf 'check-clean-systems: %s\n' "$*" >&2; exit 1; }

[[ $(id -u) -eq 0 ]] || die "needs root (debootstrap, chroot and mounts)"
for tool in debootstrap unshare chroot xorriso Xvfb xdotool; do
  command -v "$tool" >/dev/null || die "$tool is missing"
done

# --- the mirror apt uses here, and the packages of the system list -----------
# The first Debian archive among apt's sources (deb822 .sources files or
# one-line entries) that serves this host's release.
apt_mirror() {
  local codename files
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  files=$(ls /etc/apt/sources.list.d/*.sources /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true)
  [[ -n "$files" ]] || return 1
  # shellcheck disable=SC2086  # the list of files
  awk -v want="$codename" '
    function consider(types, uris, suites,   n, i, s) {
      if (types !~ /(^| )deb( |$)/) return
      n = split(suites, s, " ")
      for (i = 1; i <= n; i++) if (s[i] == want) { split(uris, u, " "); print u[1]; exit }
    }
    FILENAME ~ /\.sources$/ {
      if ($0 ~ /^[ \t]*$/) { consider(t, ur, su); t = ur = su = ""; next }
      if ($1 == "Types:") { $1 = ""; t = $0 }
      if ($1 == "URIs:") { $1 = ""; ur = $0 }
      if ($1 == "Suites:") { $1 = ""; su = $0 }
      next
    }
    $1 == "deb" {
      i = 2
      if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
      consider("deb", $i, $(i + 1))
    }
    ENDFILE { if (FILENAME ~ /\.sources$/) { consider(t, ur, su); t = ur = su = "" } }
  ' $files | head -n 1
}
mirror=$(apt_mirror) || true
[[ -n "$mirror" ]] || die "found no Debian mirror in apt's sources"

system_packages=$(sed -e 's/#.*//' "$system_list" | awk -F'|' 'NF == 2 { print $1 }' | xargs)
[[ -n "$system_packages" ]] || die "no packages in $system_list"

# --- the image ------------------------------------------------------------------
log "==> Building the disc image"
mkdir -p "$roots"
cmake --build "$build" --target iso tesselcd-screenshot >"$roots/image.log" 2>&1 ||
  { tail -n 30 "$roots/image.log" >&2; die "building the image failed (log: $roots/image.log)"; }
[[ -s "$image" ]] || die "no image at $image"

# --- the clean systems ----------------------------------------------------------
make_system() {  # make_system SUITE: a minbase system with the system list only
  local suite=$1 root="$roots/$1" ready="$roots/$1/.tesselcd-ready"
  if [[ -f "$ready" && "$(cat "$ready")" == "$system_packages" ]]; then
    log "    reusing $root"
    return 0
  fi
  # A system made for another list starts again: packages were removed by
  # force there, which apt would want to repair first.
  [[ ! -f "$ready" ]] || rm -f "$root/.tesselcd-bootstrapped"
  if [[ ! -f "$root/.tesselcd-bootstrapped" ]]; then
    rm -rf "$root"
    mkdir -p "$roots"
    log "    debootstrap --variant=minbase $suite from $mirror (a few minutes)"
    debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$roots/$suite.log" 2>&1 ||
      { tail -n 20 "$roots/$suite.log" >&2; die "debootstrap of $suite failed (log: $roots/$suite.log)"; }
    touch "$root/.tesselcd-bootstrapped"
  fi
  log "    installing the system libraries: $system_packages"
  # shellcheck disable=SC2086  # the package list
  chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    $system_packages >>"$roots/$suite.log" 2>&1 ||
    { tail -n 20 "$roots/$suite.log" >&2; die "installing the system libraries in $suite failed"; }
  chroot "$root" apt-get clean
  # The graphics driver can pull in ICU (Debian 12's mesa: LLVM, libxml2,
  # ICU). The program never loads it, and the proof is only worth something
  # without it: such packages go again, whatever depends on them.
  local package
  for package in $(chroot "$root" dpkg-query -W -f='${Package}\n' 2>/dev/null |
    grep -E '^(libqt6|libicu[0-9]|libjpeg)' || true); do
    log "    removing $package (pulled in by the system libraries; the disc brings its own)"
    chroot "$root" dpkg --purge --force-depends "$package" >>"$roots/$suite.log" 2>&1 ||
      die "cannot remove $package from $suite"
  done
  local leftovers
  leftovers=$(find "$root/usr/lib" "$root/lib" \( -name 'libQt6*' -o -name 'libicu*' -o -name 'libjpeg*' \) \
    -print 2>/dev/null | head -n 3)
  [[ -z "$leftovers" ]] || die "$suite is not clean of Qt, ICU and libjpeg: $leftovers"
  printf '%s' "$system_packages" >"$ready"
}

# --- mounts for the runs -------------------------------------------------------------
# Each run sees the X server's socket folder and /proc through two mounts in
# a mount namespace of its own. unshare makes that namespace's mounts
# private only where "/" is a mount point; where it is not (this system is
# itself a chroot), the namespace keeps the propagation it inherits, so the
# two mounts may show here too: unmount_under takes them away after each run.
if awk '$5 == "/" { found = 1 } END { exit !found }' /proc/self/mountinfo 2>/dev/null; then
  propagation=private
else
  propagation=unchanged
  log "    \"/\" is not a mount point here: the runs' mounts are taken away after each run"
fi

# unmount_under FOLDER: unmounts whatever is mounted at or below FOLDER, as
# this namespace sees it, the deepest first.
unmount_under() {
  local top mount
  top=$(realpath -m "$1")
  awk -v top="$top" '$5 == top || index($5, top "/") == 1 { print $5 }' /proc/self/mountinfo |
    sort -r | while read -r mount; do
    umount -l "$(printf '%b' "${mount//\\/\\0}")" 2>/dev/null || true
  done
}

# --- one X server for every run ------------------------------------------------------
work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [[ -z "$app_pid" ]] || stop_program
  unmount_under "$roots"
  [[ -z "$xvfb_pid" ]] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || die "Xvfb did not start: $(cat "$work/xvfb.log")"
display=":$(head -n 1 "$work/display")"
export DISPLAY="$display"
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

failures=0
fail() { printf 'FAIL (%s): %s\n' "$run_name" "$*" >&2; failures=$((failures + 1)); }

# start_disc ROOT: extracts the image into ROOT/disc and starts its autorun.sh
# inside ROOT, as a desktop would, in a private mount namespace that sees the
# X server's socket and /proc. Sets app_pid; output in $work/$run_name.*.
start_disc() {
  local root=$1
  rm -rf "$root/disc" "$root/tesselcd-run"
  xorriso -osirrox on -indev "$image" -extract / "$root/disc" >"$work/$run_name.extract" 2>&1 ||
    { cat "$work/$run_name.extract" >&2; die "cannot extract $image"; }
  mkdir -p "$root/tesselcd-run/bin" "$root/tmp/.X11-unix"
  chmod 700 "$root/tesselcd-run"
  cat >"$root/tesselcd-run/bin/xdg-open" <<'STUB'
#!/bin/sh
for a in "$@"; do printf '%s\n' "$a" >> /tesselcd-run/opened; done
STUB
  chmod 755 "$root/tesselcd-run/bin/xdg-open"
  # unshare, sh, chroot, env and autorun.sh each replace themselves with the
  # next (exec), so app_pid ends up as the program's own process.
  unshare --mount --propagation "$propagation" -- sh -c '
    root=$1; shift
    mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix" && mount -t proc proc "$root/proc" || exit 99
    exec chroot "$root" "$@"' sh "$root" \
    env -i DISPLAY="$display" HOME=/root XDG_RUNTIME_DIR=/tesselcd-run \
    PATH=/tesselcd-run/bin:/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 \
    sh /disc/autorun.sh >"$work/$run_name.out" 2>"$work/$run_name.err" &
  app_pid=$!
}

# stop_program: ends the program (TERM, then KILL after 5 s) and reaps it.
stop_program() {
  local i
  kill "$app_pid" 2>/dev/null || true
  for ((i = 0; i < 50; i++)); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

# The command name of the process app_pid ("" once it has ended).
running_command() { cat "/proc/$app_pid/comm" 2>/dev/null || true; }

# wait_exit SECONDS: sets exit_status to the exit status of the run, or to ""
# when it is still going. Not for a command substitution: only this shell,
# the program's parent, can collect its status.
wait_exit() {
  local i
  exit_status=""
  for ((i = 0; i < $1 * 10; i++)); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && return 0
  exit_status=0
  wait "$app_pid" || exit_status=$?
  app_pid=""
}

show_output() {
  printf -- '--- %s: output of autorun.sh\n' "$run_name" >&2
  cat "$work/$run_name.out" "$work/$run_name.err" >&2 2>/dev/null || true
}

run_disc() {  # run_disc SUITE: the whole user path on one clean system
  local root="$roots/$1" window="" status colours
  run_name=$1
  log "==> $run_name: starting the disc's autorun.sh"
  start_disc "$root"
  local deadline=$((SECONDS + 30))
  while [[ -z "$window" ]] && ((SECONDS < deadline)) && kill -0 "$app_pid" 2>/dev/null; do
    window=$(timeout 1 xdotool search --sync --onlyvisible --name '^TesselCD$' 2>/dev/null | head -n 1) || true
  done
  if [[ -z "$window" ]]; then
    wait_exit 1
    fail "no window titled TesselCD appeared (exit status: ${exit_status:-still running})"
    show_output
    [[ -z "$app_pid" ]] || stop_program
    unmount_under "$root"
    return
  fi
  if [[ "$(running_command)" != TesselCD ]]; then
    fail "the process started is \"$(running_command)\", not the program: autorun.sh does not exec it"
  fi
  sleep 1
  colours=$("$screenshot" --colours "$roots/$run_name.png" "$window" | awk '$1 == "colours" { print $2 }')
  if [[ "${colours:-0}" -lt 1000 ]]; then
    fail "the window shows no background picture ($colours colours)"
  else
    log "    the window shows its background picture ($colours colours)"
  fi
  # "Readme" and "Exit" in the button strip at the window's foot.
  menu_click "$window" Readme
  local i
  for ((i = 0; i < 100; i++)); do
    grep -qxF /disc/readme.txt "$root/tesselcd-run/opened" 2>/dev/null && break
    sleep 0.1
  done
  if grep -qxF /disc/readme.txt "$root/tesselcd-run/opened" 2>/dev/null; then
    log "    Readme reached xdg-open with /disc/readme.txt"
  else
    fail "Readme did not reach xdg-open with /disc/readme.txt (got: $(cat "$root/tesselcd-run/opened" 2>/dev/null))"
  fi
  menu_click "$window" Exit
  wait_exit 10
  status=$exit_status
  if [[ -z "$status" ]]; then
    fail "the program did not end on Exit"
    stop_program
  elif [[ "$status" != 0 ]]; then
    fail "the program ended with exit code $status"
    show_output
  else
    log "    Exit ended the program with exit code 0"
  fi
  app_pid=""
  unmount_under "$root"
}

run_without_x11() {  # run_without_x11 SUITE: a copy of the system without libX11
  local base="$roots/$1" root="$roots/$1-without-libX11" status
  run_name="$1 without libX11"
  log "==> $run_name: autorun.sh must say what is missing"
  unmount_under "$base"
  rm -rf "$root"
  cp -al "$base" "$root"
  # Where the system keeps libX11, as its loader's cache says (the folder of
  # its architecture), removed inside the copy: the paths are the system's.
  local libx11
  libx11=$(chroot "$root" ldconfig -p | awk '$1 ~ /^libX11\.so\.6$/ { print $NF }' | sort -u)
  [[ -n "$libx11" ]] || die "$1 has no libX11.so.6 in its loader's cache"
  # shellcheck disable=SC2016,SC2086  # expanded inside the chroot; one path a word
  chroot "$root" sh -c 'for lib in "$@"; do rm -f "$(dirname "$lib")"/libX11.so.6*; done' sh $libx11
  # shellcheck disable=SC2016,SC2086
  if chroot "$root" sh -c 'for lib in "$@"; do [ ! -e "$lib" ] || exit 1; done' sh $libx11; then :; else
    die "cannot remove libX11.so.6 from the copy of $1"
  fi
  start_disc "$root"
  wait_exit 30
  status=$exit_status
  if [[ -z "$status" ]]; then
    fail "autorun.sh did not end"
    stop_program
  elif [[ "$status" == 0 ]]; then
    fail "the program started without libX11"
  elif ! grep -q "lacks libraries" "$work/$run_name.err" || ! grep -q "libX11.so.6" "$work/$run_name.err"; then
    fail "autorun.sh did not name the missing libX11.so.6"
    show_output
  else
    log "    autorun.sh said: $(grep -A 3 "lacks libraries" "$work/$run_name.err" | tr -s ' \n' ' ')"
  fi
  app_pid=""
  unmount_under "$root"
  rm -rf "$root"
}

for suite in $suites; do
  log "==> Clean system: $suite"
  make_system "$suite"
done
for suite in $suites; do run_disc "$suite"; done
last_suite=${suites##* }
run_without_x11 "$last_suite"

if ((failures > 0)); then
  die "$failures check(s) failed"
fi
log "check-clean-systems: the disc starts on $suites with only the system libraries"
