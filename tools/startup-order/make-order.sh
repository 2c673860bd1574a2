#!/usr/bin/env bash
# Usage: tools/startup-order/make-order.sh   (as root; rewrites packaging/startup-order.txt)
#
# Makes the section order of the disc's Linux program from a start of it, so
# that the code and data a start needs lie together at the front of the file
# and a start from a CD reads little more than them:
#  1. builds the program as scripts/build-linux.sh does, unstripped, with its
#     link map, in build/startup-order (the current order applied);
#  2. starts it from a copy of the demo disc under Xvfb and valgrind's
#     callgrind, to its window and two seconds beyond: the functions it ran;
#  3. starts it once more from an ext2 image of that copy, loop-mounted with
#     no readahead: the pages of the file a start reads (data among them);
#  4. tools/startup-order/order.py turns both into input section names.
# Run it after changes that move much code (a new Qt, a new dialog at
# start-up); a stale order costs only speed, and names it no longer matches
# are ignored. Needs valgrind, Xvfb, xdotool and mke2fs.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${BUILD_DIR:-$repo/build}/startup-order"
order="$repo/packaging/startup-order.txt"
for tool in valgrind Xvfb xdotool mke2fs python3; do
  command -v "$tool" >/dev/null || { echo "make-order: $tool is missing" >&2; exit 1; }
done
[[ $(id -u) -eq 0 ]] || { echo "make-order: needs root (a loop mount)" >&2; exit 1; }

toolchain="$("$repo/scripts/linux-toolchain.sh" | tail -n 1)"
cmake -S "$repo" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchains/linux-x86_64.cmake" \
  -DTESSEL_LINUX_ROOT="$toolchain" -DCMAKE_BUILD_TYPE=MinSizeRel -DTESSEL_STRIP=OFF \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >&2
cmake --build "$build" -j"$(nproc)" --target TesselCD >&2
program="$build/src/app/TesselCD"

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [[ -z "$xvfb_pid" ]] || kill "$xvfb_pid" 2>/dev/null || true
  mountpoint -q "$work/mnt" 2>/dev/null && umount -d "$work/mnt"
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/disc" "$work/mnt"
cp -r "$repo/demo-disc/." "$work/disc/"
cp "$program" "$work/disc/TesselCD"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$work/display")" QT_QPA_PLATFORM=xcb

# start_until_shown COMMAND...: starts it in the disc copy's folder and ends it
# two seconds after its window shows.
start_until_shown() {
  local folder=$1
  shift
  (cd "$folder" && exec "$@" >/dev/null 2>&1) &
  local pid=$!
  timeout 120 xdotool search --sync --onlyvisible --name '^TesselCD$' >/dev/null
  sleep 2
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

echo "make-order: the functions a start runs (callgrind)" >&2
start_until_shown "$work/disc" valgrind --tool=callgrind --demangle=no --dump-instr=no \
  --callgrind-out-file="$work/callgrind.out" ./TesselCD

echo "make-order: the pages a start reads (no readahead)" >&2
mke2fs -q -F -t ext2 -b 4096 -d "$work/disc" "$work/disc.ext2" \
  "$(( $(du -sk "$work/disc" | cut -f1) * 5 / 4 + 8192 ))k"
mount -o loop,ro -t ext2 "$work/disc.ext2" "$work/mnt"
device=$(stat -c '%d' "$work/mnt/TesselCD")
echo 0 >"/sys/dev/block/$((device >> 8)):$((device & 255))/queue/read_ahead_kb"
start_until_shown "$work/mnt" ./TesselCD
python3 - "$work/mnt/TesselCD" >"$work/pages" <<'PY'
import ctypes, mmap, os, sys
libc = ctypes.CDLL(None, use_errno=True)
fd = os.open(sys.argv[1], os.O_RDONLY)
size = os.fstat(fd).st_size
libc.mmap.restype = ctypes.c_void_p
libc.mmap.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_long]
addr = libc.mmap(None, size, mmap.PROT_READ, mmap.MAP_SHARED, fd, 0)
pages = (size + mmap.PAGESIZE - 1) // mmap.PAGESIZE
vec = (ctypes.c_ubyte * pages)()
libc.mincore.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p]
if libc.mincore(ctypes.c_void_p(addr), ctypes.c_size_t(size), vec) != 0:
    sys.exit("mincore failed")
for i in range(pages):
    if vec[i] & 1:
        print(i)
PY
umount -d "$work/mnt"

python3 "$repo/tools/startup-order/order.py" "$program" "$program.map" "$work/callgrind.out" \
  "$work/pages" >"$work/order"
mv "$work/order" "$order"
echo "make-order: $(wc -l <"$order") sections in $order; $(wc -l <"$work/pages") pages read by the start" >&2
