#!/bin/sh
# Compiles the Windows-only host and shell sources with mingw-w64 (syntax and
# warnings only; nothing is linked). Exits 0 with "skipped" when the cross
# compiler is not installed (Debian: apt-get install g++-mingw-w64-x86-64).
set -u

cd "$(dirname "$0")/.." || exit 2
CXX="${MINGW_CXX:-x86_64-w64-mingw32-g++}"

if ! command -v "$CXX" >/dev/null 2>&1; then
  echo "check-windows-build: skipped ($CXX not found)"
  exit 0
fi

status=0
for source in src/platform/host_windows.cpp src/platform/shell_windows.cpp \
              src/platform/shell.cpp src/platform/cp1252.cpp; do
  if "$CXX" -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Wshadow -I src "$source"; then
    echo "check-windows-build: ok      $source"
  else
    echo "check-windows-build: FAILED  $source"
    status=1
  fi
done
exit "$status"
