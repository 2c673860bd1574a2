/* window-probe.exe: one line per visible, titled top-level window, as
 * Windows holds it:
 *
 *   TITLE<TAB>owner=OWNER'S TITLE<TAB>enabled=yes|no<TAB>thickframe=...
 *
 * with the fields enabled, thickframe (WS_THICKFRAME), dlgmodalframe
 * (WS_EX_DLGMODALFRAME), appwindow (WS_EX_APPWINDOW), minimizebox,
 * maximizebox and icon (whether the caption shows an icon), each yes or no,
 * then pid; then where it stands, in device pixels: rect=LEFT,TOP,WIDTHxHEIGHT
 * (GetWindowRect), client=LEFT,TOP,WIDTHxHEIGHT (the client area on the
 * screen), dpi= (GetDpiForWindow) and undrawn= (the resize border that
 * Windows 10 and later leave undrawn on the left, right and bottom of a
 * sizing frame at that dpi: SM_CXSIZEFRAME and SM_CXPADDEDBORDER). owner= is
 * empty for a window that has no owner; an untitled owner is shown as
 * [untitled CLASS].
 *
 * The caption icon is the one Windows draws: none without a system menu or
 * on a tool window; otherwise the icon the window was given (WM_SETICON),
 * or else the class icon or the default one, except that a window with the
 * modal dialog frame shows only an icon it was given. The Wine check
 * (tests/wine/check.sh) builds it with mingw-w64 and runs it in the
 * program's prefix. */
#include <windows.h>
#include <stdio.h>

static void put_title(HWND hwnd) {
  WCHAR title[256];
  char utf8[1024];
  int n = GetWindowTextW(hwnd, title, 256);
  n = WideCharToMultiByte(CP_UTF8, 0, title, n, utf8, sizeof utf8 - 1, NULL, NULL);
  utf8[n > 0 ? n : 0] = 0;
  fputs(utf8, stdout);
}

/* An owner without a title is named by its class. */
static void put_owner(HWND owner) {
  char name[256];
  if (GetWindowTextLengthW(owner) > 0) {
    put_title(owner);
  } else {
    GetClassNameA(owner, name, sizeof name);
    printf("[untitled %s]", name);
  }
}

static int has_given_icon(HWND hwnd) {
  DWORD_PTR icon = 0;
  if (SendMessageTimeoutW(hwnd, WM_GETICON, ICON_SMALL, 0, SMTO_ABORTIFHUNG, 2000, &icon) && icon)
    return 1;
  icon = 0;
  return SendMessageTimeoutW(hwnd, WM_GETICON, ICON_BIG, 0, SMTO_ABORTIFHUNG, 2000, &icon) && icon;
}

static const char *yes(int b) { return b ? "yes" : "no"; }

static BOOL CALLBACK each(HWND hwnd, LPARAM unused) {
  (void)unused;
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (!IsWindowVisible(hwnd) || GetWindowTextLengthW(hwnd) == 0)
    return TRUE;
  LONG style = GetWindowLongW(hwnd, GWL_STYLE), ex = GetWindowLongW(hwnd, GWL_EXSTYLE);
  int modal_frame = (ex & WS_EX_DLGMODALFRAME) != 0;
  int icon = (style & WS_SYSMENU) && !(ex & WS_EX_TOOLWINDOW) &&
             (has_given_icon(hwnd) || !modal_frame);
  HWND owner = GetWindow(hwnd, GW_OWNER);
  put_title(hwnd);
  fputs("\towner=", stdout);
  if (owner) put_owner(owner);
  printf("\tenabled=%s\tthickframe=%s\tdlgmodalframe=%s\tappwindow=%s\tminimizebox=%s"
         "\tmaximizebox=%s\ticon=%s\tpid=%lu",
         yes(IsWindowEnabled(hwnd)), yes(style & WS_THICKFRAME), yes(modal_frame),
         yes(ex & WS_EX_APPWINDOW), yes(style & WS_MINIMIZEBOX), yes(style & WS_MAXIMIZEBOX),
         yes(icon), (unsigned long)pid);
  RECT outer = {0, 0, 0, 0}, client = {0, 0, 0, 0};
  POINT origin = {0, 0};
  GetWindowRect(hwnd, &outer);
  GetClientRect(hwnd, &client);
  ClientToScreen(hwnd, &origin);
  UINT dpi = GetDpiForWindow(hwnd);
  int undrawn = GetSystemMetricsForDpi(SM_CXSIZEFRAME, dpi) + GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
  printf("\trect=%ld,%ld,%ldx%ld\tclient=%ld,%ld,%ldx%ld\tdpi=%u\tundrawn=%d\n", outer.left, outer.top,
         outer.right - outer.left, outer.bottom - outer.top, origin.x, origin.y, client.right,
         client.bottom, dpi, undrawn);
  return TRUE;
}

int main(void) {
  /* Device pixels, as the program itself sees them (it is per-monitor DPI
   * aware): an unaware probe would be given scaled coordinates. */
  if (!SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2))
    SetProcessDPIAware();
  EnumWindows(each, 0);
  return fflush(stdout) == 0 ? 0 : 1;
}
