#!/usr/bin/env bash
# Usage: master_sign_test.sh MASTER XORRISO DEMO_DISC [WINDOWS_EXE]
#
# The master command's --sign: the image's TesselCD.exe carries an
# Authenticode SHA-256 signature of the given certificate, and the summary
# names its subject; without --sign the program goes in as it is and the
# summary says unsigned. A wrong password, an unreadable certificate or
# password file, nothing to sign, or a failed signature are refused with
# exit 2 and no image. The content folder and the programs given or built
# are never changed, the signed copy leaves nothing behind, and the password
# is never printed. WINDOWS_EXE is the Windows program the build lays over
# the content, when it has one.
set -euo pipefail

master="$1" xorriso="$2" demo="$3" built_exe="${4:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/support/test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/support/test_lib.sh"
fingerprint() { (cd "$1" && find . -type f -printf '%p %s %m %T@ ' -exec sha256sum {} \; | sort); }

# The master's temporary files go here, to see that none are left.
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR" "$work/out"

# A throwaway code-signing certificate, its PKCS#12 file with OpenSSL's
# default (AES) encryption, and the password in a private file.
password="Basalt-$RANDOM-Tuff"
umask 077
printf '%s\n' "$password" >"$work/password"
printf 'not the password\n' >"$work/wrong-password"
umask 022
openssl req -x509 -newkey rsa:2048 -nodes -days 7 -keyout "$work/key.pem" -out "$work/cert.pem" \
  -subj "/CN=Survey Test Publisher/O=Tessel Test" \
  -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=critical,digitalSignature" 2>/dev/null
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/cert.p12" \
  -passout "file:$work/password"
subject="CN = Survey Test Publisher, O = Tessel Test"

# A small real Windows program to sign, and one that only looks like one
# (an MZ and a PE header, nothing else), which osslsigncode cannot sign.
if command -v x86_64-w64-mingw32-gcc >/dev/null; then
  printf 'int main(void) { return 0; }\n' >"$work/tiny.c"
  x86_64-w64-mingw32-gcc -Os -s -o "$work/tiny.exe" "$work/tiny.c"
elif [[ -n "$built_exe" ]]; then
  cp "$built_exe" "$work/tiny.exe"
else
  echo "FAIL: neither x86_64-w64-mingw32-gcc nor a built Windows program to sign" >&2
  exit 1
fi
write_hollow_pe "$work/hollow.exe"

# The demo content, and a copy of it with its own TesselCD.exe.
content="$work/content"
cp -r "$demo" "$content"
own="$work/own"
cp -r "$demo" "$own"
cp "$work/tiny.exe" "$own/TesselCD.exe"
before_content="$(fingerprint "$content")"
before_own="$(fingerprint "$own")"
programs=("$work/tiny.exe" "$work/hollow.exe" ${built_exe:+"$built_exe"})
before_programs="$(sha256sum "${programs[@]}")"

all_output="$work/all-output"
: >"$all_output"
leftovers() { find "$@" -mindepth 1 -print -quit; }
run_master() {  # run_master ARGS...: its status; its output in $work/stdout, $work/stderr
  local status=0
  "$master" "$@" >"$work/stdout" 2>"$work/stderr" || status=$?
  cat "$work/stdout" "$work/stderr" >>"$all_output"
  if [[ -n "$(leftovers "$TMPDIR")" ]]; then
    fail "$*: temporary files left behind: $(leftovers "$TMPDIR")"
    rm -rf "${TMPDIR:?}"/*
  fi
  return $status
}

# expect_signed NAME IMAGE UNSIGNED_EXE: the image's TesselCD.exe is a signed
# copy of UNSIGNED_EXE, by the test certificate, over SHA-256.
expect_signed() {
  local name=$1 image=$2 unsigned=$3 report status=0
  grep -qxF "Signing:  TesselCD.exe signed by $subject (Authenticode, SHA-256, no timestamp)" "$work/stdout" ||
    fail "$name: the summary does not name the signer: $(grep '^Signing' "$work/stdout" || true)"
  rm -f "$work/placed.exe"
  "$xorriso" -osirrox on -indev "$image" -extract /TesselCD.exe "$work/placed.exe" >/dev/null 2>&1 ||
    { fail "$name: the image has no /TesselCD.exe"; return; }
  ! cmp -s "$work/placed.exe" "$unsigned" || fail "$name: /TesselCD.exe is the unsigned program"
  # Self-signed: the test certificate is its own trusted root.
  report=$(osslsigncode verify -CAfile "$work/cert.pem" -in "$work/placed.exe" 2>&1) || status=$?
  ((status == 0)) || fail "$name: osslsigncode does not verify the signature: $report"
  grep -qiE "digest algorithm *: *SHA256" <<<"$report" || fail "$name: the digest is not SHA-256: $report"
  grep -qF "Subject: /CN=Survey Test Publisher/O=Tessel Test" <<<"$report" ||
    fail "$name: the signer is not the test certificate: $report"
  # The signature covers the program as given: without it, the same bytes.
  osslsigncode remove-signature -in "$work/placed.exe" -out "$work/stripped.exe" >/dev/null 2>&1 ||
    fail "$name: cannot remove the signature again"
  cmp -s "$work/stripped.exe" "$unsigned" || fail "$name: the signed program is not the one it should sign"
  rm -f "$work/stripped.exe"
}

# Signed: the program given with --windows-exe.
if run_master "$content" -o "$work/out/given.iso" --windows-exe "$work/tiny.exe" \
  --sign "$work/cert.p12" --sign-password-file "$work/password"; then
  expect_signed "--windows-exe" "$work/out/given.iso" "$work/tiny.exe"
else
  fail "signing the given program failed: $(tail -n 5 "$work/stderr")"
fi
# Signed: the program the image carries without --windows-exe (the built
# one, or else the content's own).
if [[ -n "$built_exe" ]]; then default_name="the built program" default_exe=$built_exe
else default_name="the content's program" default_exe=$work/tiny.exe
fi
if run_master "$own" -o "$work/out/default.iso" \
  --sign "$work/cert.p12" --sign-password-file "$work/password"; then
  expect_signed "$default_name" "$work/out/default.iso" "$default_exe"
else
  fail "signing $default_name failed: $(tail -n 5 "$work/stderr")"
fi

# Unsigned: without --sign the program goes in as it is.
if run_master "$content" -o "$work/out/plain.iso" --windows-exe "$work/tiny.exe"; then
  grep -qxF "Signing:  unsigned" "$work/stdout" || fail "without --sign: the summary does not say unsigned"
  "$xorriso" -osirrox on -indev "$work/out/plain.iso" -extract /TesselCD.exe "$work/plain.exe" >/dev/null 2>&1
  cmp -s "$work/plain.exe" "$work/tiny.exe" || fail "without --sign: /TesselCD.exe is not the given program"
else
  fail "mastering without --sign failed: $(tail -n 5 "$work/stderr")"
fi
rm -f "$work"/out/*.iso

# Refusals: exit 2, the message, no image, no temporary files.
refusals=(
  "wrong password|cannot read the certificate|--sign $work/cert.p12 --sign-password-file $work/wrong-password"
  "missing certificate|cannot be read|--sign $work/nowhere.p12 --sign-password-file $work/password"
  "certificate not PKCS#12|cannot read the certificate|--sign $work/tiny.c --sign-password-file $work/password"
  "missing password file|password file|--sign $work/cert.p12 --sign-password-file $work/nowhere"
  "password file a folder|password file|--sign $work/cert.p12 --sign-password-file $work/out"
  "no password file|needs --sign-password-file|--sign $work/cert.p12"
  "password file without --sign|needs --sign|--sign-password-file $work/password"
  "failed signature|could not sign|--sign $work/cert.p12 --sign-password-file $work/password --windows-exe $work/hollow.exe"
)
if [[ -z "$built_exe" ]]; then
  refusals+=("nothing to sign|no Windows program to sign|--sign $work/cert.p12 --sign-password-file $work/password")
else
  echo "note: the build lays its own Windows program over the content; the nothing-to-sign case is not run"
fi
if [[ $(id -u) -ne 0 ]]; then
  cp "$work/password" "$work/locked-password" && chmod 0 "$work/locked-password"
  refusals+=("unreadable password file|password file|--sign $work/cert.p12 --sign-password-file $work/locked-password")
else
  echo "note: running as root, which reads every file; the unreadable-password-file case is not run"
fi
for refusal in "${refusals[@]}"; do
  IFS='|' read -r name message args <<<"$refusal"
  status=0
  # shellcheck disable=SC2086  # the arguments hold no spaces
  run_master "$content" -o "$work/out/refused.iso" $args || status=$?
  if ((status != 2)); then
    fail "$name: exit $status, expected 2: $(tail -n 3 "$work/stderr")"
  elif ! grep -qF -- "$message" "$work/stderr"; then
    fail "$name: the message lacks \"$message\": $(cat "$work/stderr")"
  fi
  if [[ -n "$(leftovers "$work/out")" ]]; then
    fail "$name: left files behind: $(leftovers "$work/out")"
    rm -rf "${work:?}"/out/* "$work"/out/.[!.]* 2>/dev/null || true
  fi
done

[[ "$(fingerprint "$content")" == "$before_content" ]] || fail "the content folder was changed"
[[ "$(fingerprint "$own")" == "$before_own" ]] || fail "the content folder with its own program was changed"
[[ "$(sha256sum "${programs[@]}")" == "$before_programs" ]] || fail "a Windows program given or built was changed"
! grep -qF -- "$password" "$all_output" || fail "the password was printed"

if ((failures > 0)); then exit 1; fi
echo "master_sign_test: all checks passed"
