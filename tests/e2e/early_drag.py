#!/usr/bin/env python3
"""A user's early move of a window, for early_move.sh.

Usage: early_drag.py TITLE LEFT TOP DX DY

Waits for the window titled TITLE to show (managed and framed by the window
manager) and to stand at its first place, its outer left and top at LEFT,
TOP (where the program places it when it first shows); drags its title bar
by DX, DY with the pointer through XTEST as soon as it does, then reads its
outer bounds every 0.1 s for 1.5 s. It runs
as one process, talking to the X server itself: on a busy machine starting a
tool such as xdotool or xwininfo takes longer than the tenth of a second the
move has to come in. Prints what it did; exit status 1, with the report on
stderr, when the window did not stay where it was put, 2 when it never showed.
"""

import ctypes
import ctypes.util
import sys
import time

x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
xtst = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xtst") or "libXtst.so.6")

Window = ctypes.c_ulong
Atom = ctypes.c_ulong
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = Window
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = Atom
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XGetWindowProperty.argtypes = [
    ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int, Atom,
    ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XTranslateCoordinates.argtypes = [
    ctypes.c_void_p, Window, Window, ctypes.c_int, ctypes.c_int,
    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(Window)]
x11.XGetGeometry.argtypes = [
    ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(ctypes.c_int),
    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint),
    ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint)]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

# A window that goes away between two requests is no reason to end.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
x11.XSetErrorHandler(ctypes.cast(ERROR_HANDLER, ctypes.c_void_p))

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("early_drag.py: cannot open the display")
root = x11.XDefaultRootWindow(display)


def atom(name):
    return x11.XInternAtom(display, name.encode(), 0)


def prop(window, name, kind):
    """The property's items: a list of ints (format 32) or bytes (format 8); None if unset."""
    actual = Atom()
    fmt = ctypes.c_int()
    count = ctypes.c_ulong()
    after = ctypes.c_ulong()
    data = ctypes.c_void_p()
    status = x11.XGetWindowProperty(display, window, atom(name), 0, 4096, 0, kind,
                                    ctypes.byref(actual), ctypes.byref(fmt), ctypes.byref(count),
                                    ctypes.byref(after), ctypes.byref(data))
    if status != 0 or not data.value:
        return None
    try:
        if fmt.value == 32:
            return list(ctypes.cast(data, ctypes.POINTER(ctypes.c_long))[:count.value])
        return ctypes.string_at(data, count.value)
    finally:
        x11.XFree(data)


ANY = 0
UTF8 = atom("UTF8_STRING")


def framed_window(title):
    """The managed window of that title once it shows with its frame, else None."""
    for window in prop(root, "_NET_CLIENT_LIST", ANY) or []:
        name = prop(window, "_NET_WM_NAME", UTF8) or prop(window, "WM_NAME", ANY)
        if name != title.encode():
            continue
        state = prop(window, "WM_STATE", ANY)
        extents = prop(window, "_NET_FRAME_EXTENTS", ANY)
        if state and state[0] == 1 and extents and len(extents) == 4:  # NormalState
            return window
    return None


def outer(window):
    """(left, top, width, height) of the window grown by its frame extents."""
    x, y, child = ctypes.c_int(), ctypes.c_int(), Window()
    x11.XTranslateCoordinates(display, window, root, 0, 0, ctypes.byref(x), ctypes.byref(y),
                              ctypes.byref(child))
    r, gx, gy = Window(), ctypes.c_int(), ctypes.c_int()
    w, h, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
    x11.XGetGeometry(display, window, ctypes.byref(r), ctypes.byref(gx), ctypes.byref(gy),
                     ctypes.byref(w), ctypes.byref(h), ctypes.byref(border), ctypes.byref(depth))
    left, right, top, bottom = prop(window, "_NET_FRAME_EXTENTS", ANY) or [0, 0, 0, 0]
    return (x.value - left, y.value - top, w.value + left + right, h.value + top + bottom), top


def text(bounds):
    return " ".join(str(v) for v in bounds)


def main():
    title = sys.argv[1]
    first = (int(sys.argv[2]), int(sys.argv[3]))
    dx, dy = int(sys.argv[4]), int(sys.argv[5])
    deadline = time.monotonic() + 30
    window = None
    while window is None:
        if time.monotonic() > deadline:
            print(f"FAIL: no window \"{title}\" showed", file=sys.stderr)
            return 2
        window = framed_window(title)
        if window is None:
            time.sleep(0.005)
    shown = time.monotonic()
    start, _ = outer(window)
    while start[:2] != first:
        if time.monotonic() > shown + 10:
            print(f"FAIL: \"{title}\" showed but never stood at its first place {text(first)}: "
                  f"it stands at {text(start)}", file=sys.stderr)
            return 2
        time.sleep(0.002)
        start, _ = outer(window)
    placed = round((time.monotonic() - shown) * 1000)

    # The middle of the title bar; the pointer goes there, presses, moves in
    # steps past openbox's drag threshold and lets go.
    start, title_height = outer(window)
    x, y = start[0] + start[2] // 2, start[1] + title_height // 2
    xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
    xtst.XTestFakeButtonEvent(display, 1, 1, 0)
    steps = 5
    for step in range(1, steps + 1):
        xtst.XTestFakeMotionEvent(display, -1, x + dx * step // steps, y + dy * step // steps, 5)
    xtst.XTestFakeButtonEvent(display, 1, 0, 5)
    x11.XSync(display, 0)
    moved = time.monotonic()
    late = round((moved - shown) * 1000)
    target = (start[0] + dx, start[1] + dy, start[2], start[3])
    print(f"{title}: at its first place {text(start)} {placed} ms after it showed; moved {late} ms "
          f"after it showed, to {text(target)}")

    for sample in range(1, 16):
        time.sleep(max(0.0, moved + sample * 0.1 - time.monotonic()))
        now, _ = outer(window)
        if now != target:
            print(f"FAIL: \"{title}\" moved back: {sample * 100} ms after the user's move (made "
                  f"{late} ms after it showed) it stands at {text(now)} (left top width height); "
                  f"the user had moved it from {text(start)} to {text(target)}", file=sys.stderr)
            return 1
    print(f"{title}: stayed at {text(target)} for 1.5 s")
    return 0


sys.exit(main())
