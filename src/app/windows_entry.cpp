// The Windows program's entry point (the linker's -e TesselCDStart): before
// the C runtime starts, and so before any of the program's code can load a
// DLL, the process's DLL search is limited to the system folder. The DLLs of
// Windows that the program needs and that Windows does not already keep to
// the system folder (those outside its known DLLs) are imported delayed
// (delayed_dlls.txt): they load on first use, from the system folder
// only, and never from the program's folder, where anybody who unpacked a
// copy of the disc could have left a DLL of the same name.

#include <windows.h>

extern "C" int WinMainCRTStartup();  // the C runtime's entry for GUI programs

extern "C" int TesselCDStart() {
  // Every Windows the program starts on (10 and later) has the function; if
  // it ever failed, the program would rather not start than search its own
  // folder.
  if (!SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) ExitProcess(1);
  return WinMainCRTStartup();
}
