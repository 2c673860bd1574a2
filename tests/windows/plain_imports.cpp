// A program that imports a DLL the ordinary way which the disc's program may
// only import delayed (version.dll): tests/windows/imports_caught.sh runs the
// program check on it, which must fail.
#include <windows.h>

int main() {
  DWORD handle = 0;
  return GetFileVersionInfoSizeW(L"kernel32.dll", &handle) > 0 ? 0 : 1;
}
