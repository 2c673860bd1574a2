/* A DLL planted beside a program (tests/wine/planting.sh): when anything
   loads it, its start-up code leaves a mark, C:\tessel-marks\NAME.txt
   holding the path of the program that loaded it. Its exports (given by the
   script's module definition file) all lead to one function that does
   nothing. Built with -DPLANTED_NAME="NAME". */
#include <windows.h>

#ifndef PLANTED_NAME
#error "PLANTED_NAME is not set"
#endif

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
  (void)self;
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    char program[MAX_PATH] = "";
    DWORD length = GetModuleFileNameA(NULL, program, MAX_PATH);
    DWORD written;
    HANDLE mark;
    CreateDirectoryA("C:\\tessel-marks", NULL);
    mark = CreateFileA("C:\\tessel-marks\\" PLANTED_NAME ".txt", GENERIC_WRITE, 0, NULL,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (mark != INVALID_HANDLE_VALUE) {
      WriteFile(mark, program, length, &written, NULL);
      CloseHandle(mark);
    }
  }
  return TRUE;
}

__declspec(dllexport) void* planted_stub(void) { return NULL; }
