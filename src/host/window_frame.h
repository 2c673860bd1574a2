#pragma once
// The frame of a top-level window as the user sees it, from the window
// system itself. No Qt in here.
#include <cstdint>
#include <optional>

namespace host {

// Widths of the frame around a window's client area, in the window's device
// pixels.
struct FrameMargins {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// The drawn frame of the top-level window `nativeWindow` (an HWND on
// Windows): what the window's rectangle holds around its client area, less
// the resize borders that Windows 10 and later leave undrawn on the left,
// right and bottom of a sizing frame. A fixed dialog frame has no such
// borders: its drawn frame is its whole rectangle. Empty where the system
// does not tell (a window not yet made or already gone) and on every other
// system, whose window manager reports the frame it draws itself.
std::optional<FrameMargins> DrawnFrame(std::uintptr_t nativeWindow);

// How much of a sizing frame Windows 10 and later leave undrawn on each of
// the left, right and bottom sides at `dpi` dots per inch: the sizing
// border and its padding, as the system sizes them. 0 elsewhere.
int UndrawnResizeBorder(unsigned dpi);

}  // namespace host
