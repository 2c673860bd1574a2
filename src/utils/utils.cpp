/*
 * Finds the program's folder, opens targets through the Windows shell and starts setup programs
 * from paths relative to that folder.
 */
#include "utils/utils.h"

#include "platform/application.h"
#include "platform/host.h"
#include "platform/shell.h"

std::string ProgramFolder() { return host::ExtractFilePath(Application()->ExeName()); }

void OpenWithShell(std::string target) {
  SHELLEXECUTEINFOA info{};
  info.cbSize = kShellExecuteInfoSize;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.hwnd = kNoWindow;
  info.lpVerb = "Open";
  // Points into target, which is this function's own copy and so outlives the call.
  info.lpFile = target.c_str();
  info.lpParameters = "";
  info.lpDirectory = nullptr;
  info.nShow = SW_SHOWNORMAL;
  ShellExecuteExA(&info);
}

const char* InstallerRelativePath(InstallerKind kind) {
  switch (kind) {
    case kArcExplorerSetup: return "software\\arcexplorer2\\ae2setup.exe";
    case kAcrobatReaderSetup: return "software\\acrobat5\\ar505enu.exe";
    default: return nullptr;
  }
}

void LaunchInstaller(InstallerKind kind) {
  const char* relative = InstallerRelativePath(kind);
  // Must come before the concatenation below, since a null pointer cannot be appended to a string.
  if (!relative) return;
  const std::string path = ProgramFolder() + relative;
  if (host::FileExists(path)) {
    OpenWithShell(path);
    return;
  }
  Application()->MessageBox("File to open does not exist", "File Error", MB_OK);
}
