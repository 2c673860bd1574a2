#!/usr/bin/env bash
# Usage: iso_test.sh CMAKE BUILD_DIR XORRISO IMAGE [WINDOWS_EXE [LINUX_PROGRAM]]
#
# Builds the disc image and reads it back: the program keeps its execute
# permission in the Rock Ridge tree, both autorun files, the desktop entry and
# the icons sit at the root, Windows' Joliet tree carries the full names, and
# the image's autorun.sh starts the program from the disc root or says what
# to do when it cannot. The checker's accept file stays out.
set -euo pipefail

cmake="$1" build="$2" xorriso="$3" image="$4" windows_exe="${5:-}" linux_program="${6:-}"
work="$(mktemp -d)"
mounted=""
cleanup() {
  [[ -z "$mounted" ]] || umount "$mounted" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=tests/support/test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/support/test_lib.sh"

"$cmake" --build "$build" --target iso
[[ -s "$image" ]] || { echo "FAIL: no image at $image" >&2; exit 1; }

# Rock Ridge, as Linux and macOS mount it.
"$xorriso" -indev "$image" -find / -exec lsdl -- >"$work/rr.txt" 2>"$work/rr.err" ||
  { cat "$work/rr.err" >&2; exit 1; }

# Prints the mode column of one entry of a listing ("" when absent).
mode_of() {  # mode_of LISTING PATH
  awk -v want="'$2'" '{ name = $0; sub(/^.* \x27\//, "\x27/", name); if (name == want) print $1 }' "$1"
}

expect_mode() {  # expect_mode LISTING PATH REGEX WHAT
  local mode
  mode="$(mode_of "$1" "$2")"
  if [[ -z "$mode" ]]; then
    fail "$2 is not in the image"
  elif [[ ! "$mode" =~ $3 ]]; then
    fail "$2 has mode $mode, expected $4"
  fi
}

expect_mode "$work/rr.txt" /TesselCD '^-..x..x..x$' "executable by everyone"
expect_mode "$work/rr.txt" /autorun.sh '^-..x..x..x$' "executable by everyone"
if [[ -z "$linux_program" ]]; then
  expect_mode "$work/rr.txt" /linux-libraries/libQt6Core.so.6 '^-r..r..r' "readable by everyone"
  expect_mode "$work/rr.txt" /linux-libraries/plugins/platforms/libqxcb.so '^-r..r..r' \
    "readable by everyone"
elif [[ -n "$(mode_of "$work/rr.txt" /linux-libraries)" ]]; then
  fail "the one-file Linux program has a library folder beside it"
fi
expect_mode "$work/rr.txt" /autorun.inf '^-r' "a readable file"
expect_mode "$work/rr.txt" /tesselcd.desktop '^-r' "a readable file"
expect_mode "$work/rr.txt" /tesselcd.png '^-r' "a readable file"
expect_mode "$work/rr.txt" /tesselcd.ico '^-r' "a readable file"
expect_mode "$work/rr.txt" /readme.txt '^-r' "a readable file"
expect_mode "$work/rr.txt" "/Bedrock/Publications/Bulletin 15/Figures/photogallery.txt" '^-r' \
  "a readable file"

[[ -z "$(mode_of "$work/rr.txt" /tesselcd-check.accept)" ]] ||
  fail "the publisher's tesselcd-check.accept is in the image"

if ! "$xorriso" -indev "$image" -pvd_info 2>/dev/null | grep -q "^Volume Id *: TESSELCD$"; then
  fail "the volume id is not TESSELCD"
fi

# Joliet, as Windows reads it: the table names are 65 characters long.
"$xorriso" -read_fs norock -indev "$image" -find / -exec lsdl -- >"$work/joliet.txt" \
  2>"$work/joliet.err" || { cat "$work/joliet.err" >&2; exit 1; }
long="/Surficial/Publications/Bulletin 11/Appendices/Appendix 2 - 1999 Regional Till Sample forms and geochemistry.mdb"
[[ -n "$(mode_of "$work/joliet.txt" "$long")" ]] || fail "the Joliet tree lacks the full name $long"
[[ -n "$(mode_of "$work/joliet.txt" /autorun.inf)" ]] || fail "the Joliet tree lacks /autorun.inf"
# The Windows program, where autorun.inf points, when the build made one.
if [[ -n "$windows_exe" ]]; then
  [[ -n "$(mode_of "$work/joliet.txt" /TesselCD.exe)" ]] || fail "the Joliet tree lacks /TesselCD.exe"
fi

# The image's autorun files, read back.
"$xorriso" -osirrox on -indev "$image" \
  -extract /autorun.sh "$work/autorun.sh" -extract /autorun.inf "$work/autorun.inf" \
  >/dev/null 2>&1 || fail "cannot extract the autorun files"
grep -q $'^open=TesselCD.exe\r$' "$work/autorun.inf" || fail "autorun.inf does not open TesselCD.exe"
grep -q $'^icon=tesselcd.ico\r$' "$work/autorun.inf" || fail "autorun.inf names no icon"

# autorun.sh on a stand-in disc: a program that notes where it started.
unset DISPLAY WAYLAND_DISPLAY
disc="$work/disc"
mkdir -p "$disc"
cp "$work/autorun.sh" "$disc/autorun.sh"
printf '#!/bin/sh\npwd -P > started-in.txt\necho $$ > pid.txt\n' >"$disc/TesselCD"
chmod 0755 "$disc/TesselCD"
# The program takes autorun.sh's place (exec): it runs as the process that
# was started, so whoever started it can end it.
(cd / && sh -c 'echo $$ > "$1/shell-pid.txt"; exec sh "$1/autorun.sh"' sh "$disc") ||
  fail "autorun.sh did not start the program"
[[ "$(cat "$disc/started-in.txt" 2>/dev/null)" == "$(cd "$disc" && pwd -P)" ]] ||
  fail "the program did not start in the disc root"
[[ -s "$disc/pid.txt" && "$(cat "$disc/pid.txt")" == "$(cat "$disc/shell-pid.txt")" ]] ||
  fail "autorun.sh did not hand its process to the program (exec)"

# A program that needs a library this system lacks is not started; autorun.sh
# names the library, with the loader's status.
if command -v cc >/dev/null && command -v patchelf >/dev/null &&
  printf 'int main(void) { return 0; }\n' >"$work/needs.c" &&
  cc "$work/needs.c" -o "$work/needs" -Wl,--no-as-needed -lm 2>/dev/null; then
  cp "$disc/TesselCD" "$work/stand-in"
  patchelf --add-needed libTesselNowhere.so.7 "$work/needs"
  cp "$work/needs" "$disc/TesselCD"
  rm -f "$disc/started-in.txt"
  status=0
  (cd / && sh "$disc/autorun.sh") 2>"$work/missing.txt" || status=$?
  [[ $status -eq 127 ]] || fail "autorun.sh ended with $status for a missing library, expected 127"
  if ! { grep -q "lacks libraries" "$work/missing.txt" && grep -q "libTesselNowhere.so.7" "$work/missing.txt"; }; then
    fail "autorun.sh did not name the missing library: $(cat "$work/missing.txt")"
  fi
  cp "$work/stand-in" "$disc/TesselCD"
elif [[ -n ${TESSEL_REQUIRE_TOOLS:-} ]]; then
  fail "cc or patchelf missing: the missing-library case cannot run"
else
  echo "note: no C compiler or patchelf here; the missing-library case is not run"
fi

chmod 0644 "$disc/TesselCD"
rm -f "$disc/started-in.txt"
if (cd / && sh "$disc/autorun.sh") 2>"$work/no-permission.txt"; then
  fail "autorun.sh succeeded without an executable program"
fi
grep -q "lost its permission to run" "$work/no-permission.txt" ||
  fail "autorun.sh did not say why the program cannot start"
grep -q "cp -R" "$work/no-permission.txt" || fail "autorun.sh did not say how to copy the disc"
[[ ! -e "$disc/started-in.txt" ]] || fail "the program ran although it is not executable"

# A noexec mount, where the system lets us make one.
noexec="$work/noexec"
mkdir -p "$noexec"
if mount -t tmpfs -o noexec,size=4m tmpfs "$noexec" 2>/dev/null; then
  mounted="$noexec"
  cp "$work/autorun.sh" "$noexec/autorun.sh"
  printf '#!/bin/sh\ntouch started\n' >"$noexec/TesselCD"
  chmod 0755 "$noexec/TesselCD"
  if (cd / && sh "$noexec/autorun.sh") 2>"$work/noexec.txt"; then
    fail "autorun.sh succeeded on a noexec mount"
  fi
  grep -q "noexec" "$work/noexec.txt" || fail "autorun.sh did not name the noexec mount"
  grep -q "remount,exec" "$work/noexec.txt" || fail "autorun.sh did not say how to remount"
elif [[ -n ${TESSEL_REQUIRE_TOOLS:-} ]]; then
  # The test command runs as root, where it can always mount.
  fail "cannot mount a noexec tmpfs, so the noexec case cannot run"
else
  echo "note: no noexec mount possible here; that case is not run"
fi

if ((failures > 0)); then
  echo "--- Rock Ridge listing" >&2
  cat "$work/rr.txt" >&2
  exit 1
fi
echo "iso_test: all checks passed"
