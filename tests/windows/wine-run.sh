#!/usr/bin/env bash
# Usage: wine-run.sh PROGRAM.exe [ARGS...]
#
# CMake's cross-compiling emulator of the Windows build: runs a Windows test
# program under Wine in a private prefix (TESSEL_WINEPREFIX, made on first use;
# no Mono or Gecko installer, no debug chatter) and passes its exit status on.
set -euo pipefail

export WINEPREFIX="${TESSEL_WINEPREFIX:-${TMPDIR:-/tmp}/tesselcd-wine-unit}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wine=$(command -v wine64 || command -v wine)
# Wine spells Windows names in the character set of the Unix locale: in the
# C locale (a system with no LANG set) a name outside ASCII cannot be made,
# and the host tests make such names.
if [[ "$(locale charmap 2>/dev/null)" != "UTF-8" ]]; then
  export LC_ALL=C.UTF-8
fi

# Tests may start at the same time: the prefix is made once, under a lock.
mkdir -p "$(dirname "$WINEPREFIX")"
(
  flock 9
  if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    "$wine" wineboot --init >/dev/null 2>&1
    wineserver -w
  fi
) 9>"$WINEPREFIX.lock"

exec "$wine" "$@"
