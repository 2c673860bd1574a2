#!/usr/bin/env bash
# Usage: master_test.sh MASTER XORRISO DEMO_DISC [WINDOWS_EXE [LINUX_PROGRAM]]
#
# The publisher's master command: bad input is refused with exit 2 and a
# message, and leaves nothing behind; a content folder with errors stops it
# unless --force; the Windows program built with the Linux one (WINDOWS_EXE,
# when the build has one) goes where autorun.inf points, and one given with
# --windows-exe is checked and takes its place; the Linux program is the
# one-file LINUX_PROGRAM when the build has one, or the build's own with its
# libraries beside it; the content folder is never changed.
set -euo pipefail

master="$1" xorriso="$2" demo="$3" built_exe="${4:-}" linux_program="${5:-}"
work="$(mktemp -d)"
mounted=""
cleanup() {
  [[ -z "$mounted" ]] || umount "$mounted" 2>/dev/null || true
  chmod -R u+rwx "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=tests/support/test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/support/test_lib.sh"

# A tree's names, sizes, modes and times, to see that nothing was changed.
fingerprint() { (cd "$1" && find . -printf '%p %s %m %T@\n' | sort); }

content="$work/content"
cp -r "$demo" "$content"
before="$(fingerprint "$content")"

write_hollow_pe "$work/setup.exe"
printf 'MZ but not a program\n' >"$work/fake.exe"
mkdir -p "$work/out" "$work/errors"
: >"$work/errors/readme.txt"

# expect_refusal NAME MESSAGE_FRAGMENT ARGS...: exit 2, the message, no image.
expect_refusal() {
  local name=$1 message=$2 status=0
  shift 2
  "$master" "$@" >"$work/stdout" 2>"$work/stderr" || status=$?
  if [[ $status -ne 2 ]]; then
    fail "$name: exit $status, expected 2"
  elif ! grep -qF -- "$message" "$work/stderr"; then
    fail "$name: the message lacks \"$message\": $(cat "$work/stderr")"
  fi
  if [[ -n "$(find "$work/out" -mindepth 1 -print -quit)" ]]; then
    fail "$name: left files behind: $(ls -A "$work/out")"
    rm -rf "${work:?}/out/"* "$work"/out/.[!.]* 2>/dev/null || true
  fi
}

expect_refusal "missing content" "does not exist" "$work/nowhere" -o "$work/out/a.iso"
expect_refusal "content is a file" "is not a folder" "$work/setup.exe" -o "$work/out/a.iso"
expect_refusal "no output" "no image given" "$content"
expect_refusal "output folder missing" "does not exist" "$content" -o "$work/out/none/a.iso"
expect_refusal "output inside the content" "inside the content folder" \
  "$content" -o "$content/Bedrock/a.iso"
expect_refusal "not a Windows program" "is not a Windows program" \
  "$content" -o "$work/out/a.iso" --windows-exe "$work/fake.exe"
expect_refusal "missing Windows program" "cannot be read" \
  "$content" -o "$work/out/a.iso" --windows-exe "$work/nowhere.exe"
expect_refusal "volume name too long" "1 to 32 characters" \
  "$content" -o "$work/out/a.iso" --volume "$(printf 'V%.0s' {1..33})"
expect_refusal "checker errors" "found errors" "$work/errors" -o "$work/out/a.iso"
expect_refusal "unknown option" "unknown option" "$content" -o "$work/out/a.iso" --fast

# An unwritable output folder: a read-only mount, which holds for root too.
readonly_dir="$work/readonly"
mkdir -p "$readonly_dir"
if mount -t tmpfs -o ro,size=1m tmpfs "$readonly_dir" 2>/dev/null; then
  mounted="$readonly_dir"
  expect_refusal "unwritable output folder" "cannot write" "$content" -o "$readonly_dir/a.iso"
  umount "$readonly_dir" && mounted=""
elif [[ $(id -u) -ne 0 ]]; then
  chmod 0555 "$readonly_dir"
  expect_refusal "unwritable output folder" "cannot write" "$content" -o "$readonly_dir/a.iso"
else
  echo "note: no read-only folder possible here; that case is not run"
fi
# An unreadable content folder: only without root's right to read anything.
if [[ $(id -u) -ne 0 ]]; then
  mkdir -p "$work/locked" && chmod 0 "$work/locked"
  expect_refusal "unreadable content" "cannot be read" "$work/locked" -o "$work/out/a.iso"
else
  echo "note: running as root, which reads every folder; the unreadable-content case is not run"
fi

# --force masters a content folder with errors and says so.
if "$master" "$work/errors" -o "$work/out/forced.iso" --force >"$work/stdout" 2>&1; then
  grep -q "Checker: *ERRORS" "$work/stdout" || fail "--force: the summary hides the errors"
  [[ -s "$work/out/forced.iso" ]] || fail "--force wrote no image"
else
  fail "--force did not master the image: $(tail -n 5 "$work/stdout")"
fi
rm -f "$work/out/forced.iso"

# The demo content with a Windows program and a volume name.
if ! "$master" "$content" -o "$work/out/disc.iso" --windows-exe "$work/setup.exe" \
  --volume SURVEY_2026 >"$work/stdout" 2>&1; then
  fail "mastering the demo content failed: $(tail -n 10 "$work/stdout")"
else
  listing="$("$xorriso" -indev "$work/out/disc.iso" -find / -exec lsdl -- 2>/dev/null)"
  has() { grep -qF -- "'$1'" <<<"$listing"; }
  has /TesselCD.exe || fail "the Windows program is not at /TesselCD.exe"
  has /TesselCD || fail "the Linux program is not at the root"
  if [[ -n "$linux_program" ]]; then
    ! has /linux-libraries || fail "the one-file Linux program has a library folder beside it"
    "$xorriso" -osirrox on -indev "$work/out/disc.iso" -extract /TesselCD "$work/placed-linux" \
      >/dev/null 2>&1 || fail "cannot read /TesselCD back"
    cmp -s "$work/placed-linux" "$linux_program" || fail "/TesselCD is not the built one-file program"
  else
    has /linux-libraries/libQt6Core.so.6 || fail "the program's libraries are not in /linux-libraries"
    has /linux-libraries/plugins/platforms/libqxcb.so || fail "the X11 plugin is not in the image"
  fi
  has /readme.txt || fail "the content is not in the image"
  ! has /tesselcd-check.accept || fail "the checker's accept file is in the image"
  "$xorriso" -indev "$work/out/disc.iso" -pvd_info 2>/dev/null | grep -q "^Volume Id *: SURVEY_2026$" ||
    fail "the volume name is not SURVEY_2026"
  grep -q "TesselCD.exe (given with --windows-exe)" "$work/stdout" ||
    fail "the summary does not say that the image starts on Windows"
  "$xorriso" -osirrox on -indev "$work/out/disc.iso" -extract /TesselCD.exe "$work/placed.exe" \
    >/dev/null 2>&1 || fail "cannot extract /TesselCD.exe"
  cmp -s "$work/placed.exe" "$work/setup.exe" ||
    fail "/TesselCD.exe is not the program given with --windows-exe"
  grep -qE "^Size: +[0-9]+ bytes" "$work/stdout" || fail "the summary has no size"
  grep -qE "[0-9]+ files" "$work/stdout" || fail "the summary has no file count"
  grep -qE "^Start page: [1-9][0-9]* bytes added \([1-9][0-9]* of them small pictures" "$work/stdout" ||
    fail "the summary does not say what the start page adds"
fi

# Without --windows-exe the image carries the Windows program built with the
# Linux one; a build without one starts on Linux only, and says so.
if "$master" "$content" -o "$work/out/default.iso" >"$work/stdout" 2>&1; then
  if [[ -n "$built_exe" ]]; then
    grep -q "TesselCD.exe (built with the Linux program)" "$work/stdout" ||
      fail "the summary does not name the built Windows program"
    "$xorriso" -osirrox on -indev "$work/out/default.iso" -extract /TesselCD.exe \
      "$work/default.exe" >/dev/null 2>&1 || fail "the image has no /TesselCD.exe"
    cmp -s "$work/default.exe" "$built_exe" ||
      fail "/TesselCD.exe is not the built Windows program $built_exe"
  else
    grep -q "starts on Linux only" "$work/stdout" || fail "the summary does not say Linux only"
  fi
else
  fail "mastering without --windows-exe failed: $(tail -n 10 "$work/stdout")"
fi

[[ -z "$(find "$work/out" -name '.*' -print -quit)" ]] || fail "temporary files left in the output folder"
[[ "$(fingerprint "$content")" == "$before" ]] || fail "the content folder was changed"

if ((failures > 0)); then exit 1; fi
echo "master_test: all checks passed"
