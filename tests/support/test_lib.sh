# shellcheck shell=bash
# Sourced by the shell tests of the disc image and the master command.

# fail MESSAGE...: reports a failed check and counts it in $failures; the
# test goes on and ends non-zero at the end.
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# write_hollow_pe FILE: a file that only looks like a Windows program ("MZ",
# the PE header's offset at 0x3c, a PE signature and zeros), nothing else.
write_hollow_pe() {
  {
    printf 'MZ'
    head -c 58 /dev/zero
    printf '\x40\x00\x00\x00'
    printf 'PE\x00\x00'
    head -c 200 /dev/zero
  } >"$1"
}
