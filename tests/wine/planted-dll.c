/* A DLL planted beside a program (tests/wine/planting.sh): when anything
   loads it, its start-up code leaves a mark in C:\tessel-marks, named after
   the DLL's own path (every \ and : made _) and holding the path of the
   program that loaded it. Its exports (given by the script's module
   definition file) all lead to one function that does nothing. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    char mark_path[2 * MAX_PATH] = "C:\\tessel-marks\\";
    char *name = mark_path + lstrlenA(mark_path);
    char program[MAX_PATH] = "";
    DWORD length, written;
    HANDLE mark;
    if (!GetModuleFileNameA(self, name, MAX_PATH)) lstrcpyA(name, "unknown");
    for (char *c = name; *c; ++c) {
      if (*c == '\\' || *c == ':') *c = '_';
    }
    lstrcatA(mark_path, ".txt");
    length = GetModuleFileNameA(NULL, program, MAX_PATH);
    CreateDirectoryA("C:\\tessel-marks", NULL);
    mark = CreateFileA(mark_path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (mark != INVALID_HANDLE_VALUE) {
      WriteFile(mark, program, length, &written, NULL);
      CloseHandle(mark);
    }
  }
  return TRUE;
}

__declspec(dllexport) void *planted_stub(void) { return NULL; }
