/*
 * Measures a window's frame as the gaps between its outer rectangle and its client area in screen
 * coordinates, less the undrawn border when the style has a sizing frame.
 */
#include "host/window_frame.h"

#include <windows.h>

namespace host {

int UndrawnResizeBorder(unsigned dpi) {
  return GetSystemMetricsForDpi(SM_CXSIZEFRAME, dpi) + GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
}

std::optional<FrameMargins> DrawnFrame(std::uintptr_t nativeWindow) {
  const HWND hwnd = reinterpret_cast<HWND>(nativeWindow);
  RECT outer{};
  RECT client{};
  POINT origin{0, 0};
  if (!hwnd || !IsWindow(hwnd) || !GetWindowRect(hwnd, &outer) || !GetClientRect(hwnd, &client) ||
      !ClientToScreen(hwnd, &origin))
    return std::nullopt;
  FrameMargins m;
  m.left = origin.x - outer.left;
  m.top = origin.y - outer.top;
  // The client rectangle starts at 0, so client.right is its width: outer.right 916, origin.x 108
  // and width 800 give 8.
  m.right = outer.right - (origin.x + client.right);
  m.bottom = outer.bottom - (origin.y + client.bottom);
  if (GetWindowLongW(hwnd, GWL_STYLE) & WS_THICKFRAME) {
    const int undrawn = UndrawnResizeBorder(GetDpiForWindow(hwnd));
    m.left -= undrawn;
    m.right -= undrawn;
    m.bottom -= undrawn;
  }
  if (m.left < 0 || m.top < 0 || m.right < 0 || m.bottom < 0) return std::nullopt;
  return m;
}

}  // namespace host
