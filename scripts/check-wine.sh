#!/usr/bin/env bash
# Usage: scripts/check-wine.sh EXE DISC_IMAGE_OR_TREE [OUT_DIR]
#
# The Windows program TesselCD.exe under Wine on a disc (an ISO image or a
# disc folder such as demo-disc/): the menu window, what each button does, the
# hand-offs to the shell and the exit code, each dialog's and message box's
# owner and frame as Windows holds them, and the start-up time under Wine
# ("wine startup median: N ms"); then, from a copy of the disc with DLLs, a
# qt.conf and plugin folders planted beside the program, that it loads and
# reads none of them (tests/wine/planting.sh). Screenshots, the window
# probe's readings and logs go to OUT_DIR (default: a new folder in /tmp).
# Exit status 1 when a check fails, 2 when the run cannot start. Details and
# settings: tests/wine/check.sh and tests/wine/planting.sh.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/deps.sh
source "$repo/scripts/deps.sh"
# Wine (64-bit only), the virtual screen and its tools, xorriso for images and
# tesseract to read the captions; mingw-w64's C compiler builds the window
# probe.
# shellcheck disable=SC2086  # word splitting of the package list is intended
ensure_packages ${WINE_TEST_PACKAGES:-wine wine64 xvfb openbox xdotool x11-utils imagemagick tesseract-ocr tesseract-ocr-eng} xorriso \
  gcc-mingw-w64-x86-64-posix

status=0
"$repo/tests/wine/check.sh" "$@" || status=$?
# Then the same program beside planted DLLs, a planted qt.conf and plugin
# folders, none of which it may load or read (OUT_DIR/planting).
planting=0
"$repo/tests/wine/planting.sh" "$1" "$2" ${3:+"$3/planting"} || planting=$?
exit $((status > planting ? status : planting))
