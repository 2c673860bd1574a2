#!/usr/bin/env bash
# Usage: wine-run.sh PROGRAM.exe [ARGS...]
#
# CMake's cross-compiling emulator of the Windows build: runs a Windows test
# program under Wine and passes its exit status on. The prefix
# (TESSEL_WINEPREFIX) is a copy of the project's cached one
# (tests/wine/prefix.sh: the same locale, settings and registry as the Wine
# check), made on first use and again whenever that recipe changes.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/wine/prefix.sh
source "$here/../wine/prefix.sh"

prefix="${TESSEL_WINEPREFIX:-${TMPDIR:-/tmp}/tesselcd-wine-unit}"
# Wine's debug channels stay as the caller set them, else off.
export TESSEL_WINEDEBUG="${TESSEL_WINEDEBUG:-${WINEDEBUG:--all}}"
wine_environment "$prefix"

# Tests may start at the same time: the prefix is made once, under a lock.
mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if ! wine_prefix_current "$prefix"; then
    if [[ -d $prefix ]]; then wineserver -k 2>/dev/null || true; fi
    wine_prefix_prepare "$prefix" >/dev/null
  fi
) 9>"$prefix.lock"

# TESSEL_WINE_XVFB=1: a test that makes windows gets a private X server.
if [[ ${TESSEL_WINE_XVFB:-} == 1 ]]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$(command -v wine64 || command -v wine)" "$@"
fi
exec "$(command -v wine64 || command -v wine)" "$@"
