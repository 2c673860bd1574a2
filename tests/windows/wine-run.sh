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
