// A program that claims more Windows versions than it starts on: its
// manifest lists Windows 7, 8 and 8.1 (Windows 10 only in a comment), its
// header names the linker's default, and it imports a function that only
// Windows 10 has.
#define WINVER 0x0A00
#define _WIN32_WINNT 0x0A00
#include <windows.h>

int main(void) {
  return SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) ? 0 : 1;
}
