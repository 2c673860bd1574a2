#!/usr/bin/env bash
# The disc's one-file Linux program loads no code and reads no Qt
# configuration from beside itself. On a copy of the disc (a folder copied to
# a hard disk, an archive unpacked into a Downloads folder) a stranger's files
# may lie beside it: here a qt.conf and a qt6.conf pointing Qt at a folder of
# plugins, qtlogging.ini, Qt plugin folders where Qt would look for them
# (platforms, xcbglintegrations ... beside the program, under plugins/ and
# linux-libraries/plugins/) and libraries in linux-libraries/, each a shared
# library that leaves a mark when it is loaded. The program is started under
# strace (its file system calls, its threads and children too), shows its
# menu window and ends on "Exit"; the trace shows it reading its disc's files
# beside it and looking at none of the planted ones, and no mark is left.
# (The program has no run path either: linux_program_test.sh.)
#
# With "bundled", PROGRAM is the developers' build, whose run path and plugin
# search name its own bundle folder beside it (linux-libraries/): nothing is
# planted there and a look there is its own; the rest holds for it too.
# Usage: nothing_beside.sh PROGRAM DEMO_DISC_DIR [bundled]
set -euo pipefail
# shellcheck source=tests/e2e/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
e2e_arguments "$@"
bundled=${3:-}
e2e_require strace
command -v cc >/dev/null || e2e_tools_missing "no C compiler (cc) for the planted libraries"
e2e_setup

disc="$work/disc"
marks="$work/marks"
e2e_copy_disc "$demo" "$program" "$disc"
mkdir -p "$marks"

# plant NAME PATH: a shared library at PATH (under the disc copy) whose
# constructor leaves the mark NAME.
cat >"$work/planted.c" <<'C'
#include <fcntl.h>
#include <unistd.h>
__attribute__((constructor)) static void planted(void) {
  int fd = open(MARK, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) close(fd);
}
C
plant() {
  mkdir -p "$(dirname "$disc/$2")"
  cc -shared -fPIC -o "$disc/$2" -DMARK="\"$marks/$1\"" "$work/planted.c" ||
    fail "the planted library $2 did not build"
}
kinds=(platforms platformthemes platforminputcontexts xcbglintegrations imageformats iconengines
  styles accessible accessiblebridge generic wayland-shell-integration wayland-decoration-client
  wayland-graphics-integration-client)
places=("" plugins/ qt-plugins/)
[[ -n $bundled ]] || places+=(linux-libraries/plugins/)
for place in "${places[@]}"; do
  for kind in "${kinds[@]}"; do
    plant "plugin-${place//\//-}$kind" "$place$kind/libqplanted.so"
  done
done
if [[ -z $bundled ]]; then
  for library in libQt6Core.so.6 libQt6Gui.so.6 libQt6Widgets.so.6 libxcb.so.1 libfontconfig.so.1 \
    libX11.so.6 libwayland-client.so.0 libxkbcommon.so.0 libjpeg.so.62; do
    plant "library-$library" "linux-libraries/$library"
  done
fi
printf '[Paths]\nPrefix=.\nPlugins=qt-plugins\n' | tee "$disc/qt.conf" >"$disc/qt6.conf"
printf '[Rules]\n*.debug=true\n' >"$disc/qtlogging.ini"

e2e_start_xvfb 1024x768x24 || fail "Xvfb did not start"
trace="$work/trace"
(cd "$disc" && exec env PATH="$work/bin:$PATH" QT_QPA_PLATFORM=xcb \
  strace -f -qq -e trace=%file -o "$trace" ./TesselCD) &
app_pid=$!
main=$(timeout 30 xdotool search --sync --onlyvisible --name '^TesselCD$' | head -1 || true)
problems=()
if [[ -n $main ]]; then
  menu_click "$main" Exit
  e2e_expect_exit
else
  problems+=("the menu window never appeared")
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
fi

# Paths in the trace as the program named them: absolute, or relative to its
# working folder, which is the disc copy.
[[ -s $trace ]] || fail "strace wrote no trace"
if [[ -n $main ]] && ! grep -qE "\"($disc/)?home\.jpg\"" "$trace"; then
  problems+=("the trace does not show the program reading home.jpg beside it: it cannot show what else it reads there")
fi
names="qt\.conf|qt6\.conf|qtlogging\.ini|plugins|qt-plugins|$(IFS='|'; echo "${kinds[*]}")"
[[ -n $bundled ]] || names+="|linux-libraries"
looked=$(grep -oE "\"($disc/)?($names)(/[^\"]*)?\"" "$trace" | sort -u || true)
[[ -z $looked ]] || problems+=("the program looked at what lies beside it: $(tr '\n' ' ' <<<"$looked")")
left=$(ls "$marks")
[[ -z $left ]] || problems+=("planted libraries were loaded: $(tr '\n' ' ' <<<"$left")")
if ((${#problems[@]} > 0)); then
  fail "$(printf '%s; ' "${problems[@]}")"
fi
echo "PASS: no qt.conf, qtlogging.ini, plugin or library folder beside the program looked at ($(wc -l <"$trace") calls traced)"
